#include "cli/CliContext.h"

#include "core/app/AppSettings.h"
#include "core/app/EstimateSession.h"
#include "core/app/InstanceLock.h"
#include "core/common/ScratchFolder.h"
#include "core/data/IniFile.h"
#include "core/data/SqliteDatabase.h"
#include "core/data/Databases.h"
#include "core/data/WorkPaths.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/ExportExcel.h"
#include "office/DocumentConverter.h"
#include "office/FileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>
#include <sys/stat.h>

namespace ruvo::cli {

namespace {

struct ExportOptions
{
    QString file;
    QString out;
    QString pdf;
    bool brigade = false;
};

// The file a path leads to, links followed; for a file not there yet, its
// name in its folder's real path.
QString resolvedPath(const QString &path)
{
    const QFileInfo end(writeTargetOf(QFileInfo(path).absoluteFilePath()));
    if (end.exists())
        return end.canonicalFilePath();
    const QString folder = QFileInfo(end.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(end.absoluteFilePath())
                            : folder + QLatin1Char('/') + end.fileName();
}

// Whether writing `a` would overwrite `b`: the same path once links are
// followed, or another name (a hard link) of the same file.
bool samePlace(const QString &a, const QString &b)
{
    if (resolvedPath(a) == resolvedPath(b))
        return true;
    struct stat sa {}, sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0
        && ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev
        && sa.st_ino == sb.st_ino;
}

// The refusal when one path of the command would overwrite another, or empty.
QString collision(const ExportOptions &o)
{
    if (samePlace(o.out, o.file))
        return QStringLiteral("Файл --out %1 — это сам файл сметы: таблица записалась бы поверх "
                              "сметы. Укажите другой файл.")
            .arg(QDir::toNativeSeparators(o.out));
    if (o.pdf.isEmpty())
        return {};
    if (samePlace(o.pdf, o.file))
        return QStringLiteral("Файл --pdf %1 — это сам файл сметы: PDF записался бы поверх "
                              "сметы. Укажите другой файл.")
            .arg(QDir::toNativeSeparators(o.pdf));
    if (samePlace(o.pdf, o.out))
        return QStringLiteral("Для --out и --pdf указан один и тот же файл %1: PDF записался бы "
                              "поверх таблицы. Укажите разные файлы.")
            .arg(QDir::toNativeSeparators(o.pdf));
    return {};
}

} // namespace

// Exports an estimate file's document by its stored kind and template, as
// the window's export does.
int runExport(CliContext &ctx)
{
    ExportOptions o;
    for (int i = 0; i < ctx.args.size(); ++i) {
        const QString &a = ctx.args.at(i);
        if ((a == u"--out" || a == u"--pdf") && i + 1 < ctx.args.size())
            (a == u"--out" ? o.out : o.pdf) = QFileInfo(ctx.args.at(++i)).absoluteFilePath();
        else if (a == u"--brigade")
            o.brigade = true;
        else if (!a.startsWith(QLatin1String("--")) && o.file.isEmpty())
            o.file = QFileInfo(a).absoluteFilePath();
        else {
            ctx.err << "export: unexpected argument " << a << "\n";
            return Usage;
        }
    }
    if (o.file.isEmpty() || o.out.isEmpty()) {
        ctx.err << "export: usage: export FILE.sim --out OUT.xlsx [--pdf OUT.pdf] [--brigade]\n";
        return Usage;
    }
    const QString refusal = collision(o);
    if (!refusal.isEmpty()) {
        ctx.err << refusal << "\n";
        return Usage;
    }

    const WorkPaths paths(ctx.workdir);
    // The templates are written into the working folder, which the window
    // may be using.
    InstanceLock lock(paths);
    if (!lock.tryLock()) {
        ctx.err << lock.refusalText() << "\n";
        return BadInput;
    }
    StartupSettings settings;
    if (QFileInfo::exists(paths.iniFile())) {
        IniFile ini(paths.iniFile());
        settings = AppSettings::readStartup(ini, paths);
    }
    QString error;
    DocumentTemplates::writeMissingTemplates(paths.sh(), &error);
    if (!error.isEmpty())
        ctx.err << error << "\n";

    ScratchFolder work;
    if (!work.isValid()) {
        ctx.err << "Не удалось создать временную папку: " << work.errorString() << "\n";
        return BadInput;
    }
    WorkPaths scratch(work.path());
    scratch.ensureFolders();
    Databases module(scratch);
    EstimateSession session(&module);
    session.setWordListFolder(paths.sh());
    const Outcome opened = session.open(o.file, DocumentParams());
    if (opened.status() != Outcome::Status::Ok) {
        ctx.err << opened.message() << "\n";
        return BadInput;
    }
    if (session.totals().tooLarge()) {
        ctx.err << QString::fromUtf16(TotalsResult::tooLargeText) << "\n";
        return BadInput;
    }
    // Resources of the local estimate come from the working folder's rates.
    if (QFileInfo::exists(paths.catalogueDb())) {
        auto rates = std::make_shared<SqliteDatabase>();
        try {
            rates->open(paths.catalogueDb(), LockingMode::DriverDefault, {}, true);
            session.setRateCatalogue(rates);
        } catch (const Error &e) {
            ctx.err << e.message() << "\n";
            return BadInput;
        }
    }
    const ExportResult r = session.exportAs(settings, {paths.sh(), paths.sm(), QString(), o.out},
                                            ExportEnding::Keep, o.brigade);
    if (!session.wordListNote().isEmpty())
        ctx.err << session.wordListNote() << "\n";
    if (!r.ok()) {
        ctx.err << r.message;
        if (!r.details.isEmpty())
            ctx.err << ": " << r.details;
        ctx.err << "\n";
        return BadInput;
    }
    QJsonObject result {{QStringLiteral("xlsx"), r.outputPath},
                        {QStringLiteral("title"), r.title},
                        {QStringLiteral("total"), r.totals.total},
                        {QStringLiteral("total_text"), r.totals.totalText}};
    if (!o.pdf.isEmpty()) {
        ScratchFolder pdfDir;
        const office::ConversionResult c = office::DocumentConverter::convert(
            r.outputPath, pdfDir.path(), QStringLiteral("pdf"));
        if (c.status == office::ConversionResult::Status::NotInstalled) {
            ctx.err << "Программа LibreOffice не установлена: PDF не создан\n";
            return BadInput;
        }
        if (c.status != office::ConversionResult::Status::Ok) {
            ctx.err << "Не удалось создать PDF: " << c.errorText << "\n";
            return BadInput;
        }
        // The previous PDF stays until the new one is whole.
        try {
            copyFileAtomically(c.outputPath, o.pdf);
        } catch (const Error &e) {
            ctx.err << e.message() << "\n";
            return BadInput;
        }
        result.insert(QStringLiteral("pdf"), o.pdf);
    }
    ctx.out << QJsonDocument(result).toJson(QJsonDocument::Compact) << "\n";
    return Ok;
}

} // namespace ruvo::cli
