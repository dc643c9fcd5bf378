#include "cli/CliContext.h"

#include "core/app/AppSettings.h"
#include "core/common/NumberText.h"
#include "core/data/IniFile.h"
#include "core/data/SqliteDatabase.h"
#include "core/data/Databases.h"
#include "core/data/WorkPaths.h"
#include "core/estimate/EstimateFile.h"
#include "core/estimate/EstimateTotals.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/ExportDocumentBuilder.h"
#include "core/output/ExportExcel.h"
#include "core/output/LocalSheetLayout.h"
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

// Brigade prices in the coefficient mode: client price × k of the row (the
// file's KoefBrig, else the default coefficient), whole numbers.
QList<EstimateRow> brigadeRows(const QList<EstimateRow> &rows, const QStringList &koef,
                               const QString &defaultKoef)
{
    QList<EstimateRow> out = rows;
    for (qsizetype i = 0; i < out.size(); ++i) {
        EstimateRow &r = out[i];
        const QString lower = r.name().toLower();
        r.cell(colPriceDoc).clear();
        r.cell(colSumDoc).clear();
        if (r.name().contains(u'§') || r.name().contains(u"РАЗДЕЛ") || lower.contains(u"итого по")
            || rows.at(i).quantity().isEmpty() || rows.at(i).price().isEmpty())
            continue;
        const QString k = i < koef.size() && !koef.at(i).isEmpty() ? koef.at(i) : defaultKoef;
        const QString price = formatFixed(parseNumber(rows.at(i).price()) * parseNumber(k), 0);
        r.cell(colPriceDoc) = price;
        r.cell(colSumDoc) = formatFixed(parseNumber(rows.at(i).quantity()) * parseNumber(price), 0);
    }
    return out;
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
    const OpenResult opened = EstimateFile::open(module, nullptr, o.file, DocumentParams());
    if (!opened.opened || !opened.readError.isEmpty()) {
        ctx.err << (opened.opened ? opened.readError : opened.error) << "\n";
        return BadInput;
    }
    ExportResult r;
    try {
        ExportDocument d = exportDocumentFrom(opened.params, opened.smeta.rows,
                                              module.estimate().db(), settings.headings);
        if (o.brigade) {
            d.brigade = true;
            d.brigadeRows = brigadeRows(d.rows, opened.smeta.brigadeKoef, settings.brigadeFactor);
        }
        // Resources of the local estimate come from the working folder's rates.
        auto prices = std::make_shared<SqliteDatabase>();
        if (d.templateIndex == 2 && QFileInfo::exists(paths.catalogueDb())) {
            prices->open(paths.catalogueDb(), LockingMode::DriverDefault, {}, true);
            d.resources = [prices](const QString &table, const QString &key) {
                QList<ExportResource> list;
                if (!isResourceTable(table) || !prices->tableExists(table))
                    return list;
                const QueryResult q = prices->query(QStringLiteral("SELECT * FROM ") + table
                                                        + QStringLiteral(" WHERE ras=?"),
                                                    {key});
                for (qsizetype i = 0; i < q.size(); ++i)
                    list.append(
                        {q.value(i, QStringLiteral("name")), q.value(i, QStringLiteral("edizm")),
                         q.value(i, QStringLiteral("cena")), q.value(i, QStringLiteral("norma"))});
                return list;
            };
        }
        ExportPlace place {paths.sh(), paths.sm(), o.file, o.out};
        r = ExportExcel::run(d, place);
    } catch (const Error &e) {
        ctx.err << e.message() << "\n";
        return BadInput;
    }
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
        QFile::remove(o.pdf);
        if (!QFile::copy(c.outputPath, o.pdf)) {
            ctx.err << "Не удалось записать файл " << o.pdf << "\n";
            return BadInput;
        }
        result.insert(QStringLiteral("pdf"), o.pdf);
    }
    ctx.out << QJsonDocument(result).toJson(QJsonDocument::Compact) << "\n";
    return Ok;
}

} // namespace ruvo::cli
