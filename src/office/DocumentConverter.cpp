/*
 * Finds the converter program and runs conversions, either through a shared warm instance or
 * through a fresh headless office with a temporary profile. The program override and the warm
 * converter are shared by every caller and sit behind one mutex; the switch for sending sheets
 * through the office is an atomic. A cold run writes into a scratch folder, checks what it
 * produced, and only then copies the file into the output folder.
 */
#include "office/DocumentConverter.h"

#include "office/Error.h"
#include "office/FileWrite.h"
#include "office/OfficeProcess.h"
#include "office/PdfRenderer.h"
#include "office/ScratchFolder.h"
#include "office/WarmConverter.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <memory>
#include <mutex>

namespace ruvo::office {

namespace {

// One lock guards both programOverride and warm.
std::mutex programLock;
QString programOverride;
std::shared_ptr<WarmConverter> warm; // guarded by programLock

// Returns a copy of the shared pointer taken under the lock, so the caller keeps that converter
// alive even if useWarmInstance replaces it in the meantime.
std::shared_ptr<WarmConverter> warmConverter()
{
    std::lock_guard lock(programLock);
    return warm;
}

} // namespace

QString DocumentConverter::program()
{
    {
        std::lock_guard lock(programLock);
        // An override is used only when it names an executable file; otherwise the result is empty
        // and the installed office is not searched.
        if (!programOverride.isEmpty())
            return QFileInfo(programOverride).isExecutable() ? programOverride : QString();
    }
    // The PATH is searched for "soffice" first, then "libreoffice", then the platform's usual
    // install folder.
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
#if defined(Q_OS_WIN)
    for (const QString &dir :
         {qEnvironmentVariable("ProgramFiles"), qEnvironmentVariable("ProgramFiles(x86)")}) {
        const QString p = dir + QStringLiteral("/LibreOffice/program/soffice.exe");
        if (QFileInfo::exists(p))
            return p;
    }
#elif defined(Q_OS_MACOS)
    const QString p = QStringLiteral("/Applications/LibreOffice.app/Contents/MacOS/soffice");
    if (QFileInfo::exists(p))
        return p;
#endif
    return {};
}

void DocumentConverter::setProgram(const QString &path)
{
    std::lock_guard lock(programLock);
    programOverride = path;
}

void DocumentConverter::useWarmInstance(const QString &profileDir)
{
    std::shared_ptr<WarmConverter> previous;
    // program() takes programLock itself, so it must be called before the lock below; taking the
    // non-recursive mutex twice would deadlock.
    const QString exe = profileDir.isEmpty() ? QString() : program();
    {
        std::lock_guard lock(programLock);
        previous = std::move(warm);
        // An empty profile folder, or no converter found, leaves warm empty, and conversions go
        // back to cold runs.
        if (!exe.isEmpty())
            warm = std::make_shared<WarmConverter>(exe, profileDir);
    }
    // A conversion that still runs holds it; the last holder ends the office.
    previous.reset();
}

void DocumentConverter::prepareWarmInstance()
{
    // Does nothing while no warm instance is set.
    if (const auto w = warmConverter())
        w->prepare();
}

ConversionResult DocumentConverter::convert(const QString &input, const QString &outputDir,
                                            const QString &format, int timeoutMs,
                                            const std::atomic_bool *cancelled)
{
    ConversionResult result;
    const QString exe = program();
    // NotInstalled is checked first, even when a warm instance is set.
    if (exe.isEmpty()) {
        result.status = ConversionResult::Status::NotInstalled;
        return result;
    }
    const QFileInfo in(input);
    // A missing input keeps the default status, Failed, like every error path below that sets only
    // errorText.
    if (!in.isFile()) {
        result.errorText = QStringLiteral("Файл «%1» не найден.").arg(in.fileName());
        return result;
    }
    // With a warm instance the run, its checks and the copy to outputDir are all left to that
    // instance.
    if (const auto w = warmConverter())
        return w->convert(input, outputDir, format, timeoutMs, cancelled);
    // Both are found and removed by the next start when this run is killed.
    ScratchFolder profile;
    ScratchFolder work; // the converter writes here first: a failed run leaves no half file
    if (!profile.isValid() || !work.isValid()) {
        result.errorText = QStringLiteral("Не удалось создать временную папку.");
        return result;
    }
    QString why;
    // The locale is written into the fresh profile before any run. A failure stops here with the
    // reason given back.
    if (!officeProcess::writeProfileLocale(profile.path(), &why)) {
        result.errorText = QStringLiteral("Не удалось подготовить преобразование: %1").arg(why);
        return result;
    }
    // The office's own process, so that it dies with us; a new profile makes
    // it ask for one restart, which its starter would have done.
    const QString office = officeProcess::instanceProgram(exe);
    officeProcess::Run run;
    // At most two runs are made. The second happens only when the first exits with
    // officeProcess::restartRequested; a failure to start, a cancel, a timeout or any other exit
    // code ends the loop.
    for (int attempt = 0; attempt < 2; ++attempt) {
        run = officeProcess::run(office,
                                 {officeProcess::profileArgument(profile.path()),
                                  QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                  QStringLiteral("--nolockcheck"), QStringLiteral("--convert-to"),
                                  format, QStringLiteral("--outdir"), work.path(),
                                  in.absoluteFilePath()},
                                 timeoutMs, cancelled);
        if (!run.started || run.cancelled || run.timedOut
            || run.exitCode != officeProcess::restartRequested)
            break;
    }
    // Checks go in order: not started, cancelled, timed out, then the produced file. So a run both
    // cancelled and timed out reports Cancelled.
    if (!run.started) {
        result.errorText = QStringLiteral("Не удалось запустить LibreOffice (%1): %2")
                               .arg(QDir::toNativeSeparators(exe), run.output);
        return result;
    }
    if (run.cancelled) {
        result.status = ConversionResult::Status::Cancelled;
        result.errorText = QStringLiteral("Преобразование прервано.");
        return result;
    }
    if (run.timedOut) {
        result.status = ConversionResult::Status::TimedOut;
        result.errorText
            = QStringLiteral("Преобразование не закончилось за %1 с.").arg(timeoutMs / 1000);
        return result;
    }
    // A format with a filter after a colon, such as "xlsx:filter", gives the file extension
    // "xlsx".
    const QString ext = format.section(u':', 0, 0);
    // The output is expected under the input's complete base name: "smeta.v2.xlsx" converted to
    // pdf gives "smeta.v2.pdf".
    const QString produced = QDir(work.path()).filePath(in.completeBaseName() + u'.' + ext);
    // checkProduced returns empty when the file is right, otherwise a message. The office's own
    // words, when officeMessage finds any, are added after it.
    if (const QString wrong = officeProcess::checkProduced(produced, format); !wrong.isEmpty()) {
        if (!run.output.isEmpty())
            qWarning().noquote() << "LibreOffice:" << run.output;
        const QString said = officeProcess::officeMessage(run.output);
        result.errorText = said.isEmpty() ? wrong : wrong + u' ' + said;
        return result;
    }
    const QString target = QDir(outputDir).filePath(in.completeBaseName() + u'.' + ext);
    // An older output of the same name stays until the new one is whole.
    try {
        copyFileAtomically(produced, target);
    } catch (const Error &e) {
        result.errorText = e.message();
        return result;
    }
    result.status = ConversionResult::Status::Ok;
    result.outputPath = target;
    return result;
}

namespace {
// Off at start, so .xlsx sheets go to the built-in renderer first.
std::atomic_bool sheetsByOffice = false;
} // namespace

void DocumentConverter::setSheetsThroughOffice(bool on)
{
    sheetsByOffice = on;
}

bool DocumentConverter::sheetsThroughOffice()
{
    return sheetsByOffice;
}

ConversionResult DocumentConverter::sheetToPdf(const QString &input, const QString &outputDir,
                                               int timeoutMs, const std::atomic_bool *cancelled)
{
    // Only .xlsx input, in any letter case, goes to the renderer, and only while the switch is
    // off. Other inputs, and any book for which render returns nothing, fall through to
    // LibreOffice.
    if (!sheetsByOffice && QFileInfo(input).suffix().compare(u"xlsx", Qt::CaseInsensitive) == 0) {
        const QString target = QDir(outputDir).filePath(QFileInfo(input).completeBaseName()
                                                        + QStringLiteral(".pdf"));
        QDir().mkpath(outputDir); // as the office makes it
        if (std::optional<ConversionResult> drawn = PdfRenderer::render(input, target))
            return *drawn;
    }
    return convert(input, outputDir, QStringLiteral("pdf"), timeoutMs, cancelled);
}

ConversionResult DocumentConverter::toPdf(const QString &input, int timeoutMs,
                                          const std::atomic_bool *cancelled)
{
    // The output folder is the input's own folder, so the PDF lands beside it.
    return convert(input, QFileInfo(input).absolutePath(), QStringLiteral("pdf"), timeoutMs,
                   cancelled);
}

bool DocumentConverter::openInSystemViewer(const QString &path)
{
    // The path is made absolute first, since a file URL needs an absolute path.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

} // namespace ruvo::office
