#include "cli/CliContext.h"

#include "core/app/AppSettings.h"
#include "core/app/EstimateSession.h"
#include "core/data/IniFile.h"
#include "core/data/SqliteDatabase.h"
#include "core/data/Databases.h"
#include "core/data/WorkPaths.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/ExportExcel.h"
#include "office/DocumentConverter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>

namespace ruvo::cli {

namespace {

struct ExportOptions
{
    QString file;
    QString out;
    QString pdf;
    bool brigade = false;
};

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

    const WorkPaths paths(ctx.workdir);
    StartupSettings settings;
    if (QFileInfo::exists(paths.iniFile())) {
        IniFile ini(paths.iniFile());
        settings = AppSettings::readStartup(ini, paths);
    }
    QString error;
    DocumentTemplates::writeMissingTemplates(paths.sh(), &error);
    if (!error.isEmpty())
        ctx.err << error << "\n";

    QTemporaryDir work;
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
        QTemporaryDir pdfDir;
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
        if ((QFileInfo::exists(o.pdf) && !QFile::remove(o.pdf)) || !QFile::copy(c.outputPath, o.pdf)) {
            ctx.err << "Не удалось записать файл " << o.pdf << "\n";
            return BadInput;
        }
        result.insert(QStringLiteral("pdf"), o.pdf);
    }
    ctx.out << QJsonDocument(result).toJson(QJsonDocument::Compact) << "\n";
    return Ok;
}

} // namespace ruvo::cli
