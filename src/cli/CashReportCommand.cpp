/*
 * Implements `cash-report`, which writes the cash-flow workbook for one customer and object and
 * can also convert it to PDF. Options come through readCashOptions, with --out, --pdf and
 * --receipts as extras. The output paths are made absolute and passed through OutputCheck before
 * any lock or database is touched. As in `cash`, the lock is then taken unless the folder is
 * read-only, and the book is opened. The gathered data get default dates and labels before
 * CashReport::write, and a JSON summary line is printed.
 */
#include "cli/CashCommand.h"

#include "core/app/InstanceLock.h"
#include "core/cash/CashReport.h"
#include "core/common/DateText.h"
#include "core/common/MoneyText.h"
#include "core/common/ScratchFolder.h"
#include "core/data/Databases.h"
#include "core/settings/OutputCheck.h"
#include "office/DocumentConverter.h"
#include "office/Error.h"
#include "office/FileWrite.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace ruvo::cli {

namespace {

QString convertToPdf(const QString &xlsx, const QString &pdf)
{
    // The PDF is made in a scratch folder and copied to the target while that folder still exists.
    ScratchFolder dir;
    const office::ConversionResult c = office::DocumentConverter::sheetToPdf(xlsx, dir.path());
    if (c.status != office::ConversionResult::Status::Ok)
        return c.errorText.isEmpty() ? QStringLiteral("PDF не создан") : c.errorText;
    copyFileAtomically(c.outputPath, pdf);
    return QString();
}

} // namespace

// The report "Движение средств" of the entries `cash` lists with the same
// options, from the template in Sh.
int runCashReport(CliContext &ctx)
{
    const QString out = QStringLiteral("--out");
    const QString pdf = QStringLiteral("--pdf");
    const QString receipts = QStringLiteral("--receipts");
    const auto options = readCashOptions(ctx, "cash-report", {out, pdf, receipts});
    if (!options)
        return Usage;
    const CashFilter &filter = options->filter;
    // --pdf and --receipts are optional; the three named here are required.
    if (filter.customer.isEmpty() || filter.object.isEmpty() || !options->extra.contains(out)) {
        ctx.err << "cash-report: --customer, --object and --out are needed\n";
        return Usage;
    }
    // Made absolute before any work is done, so relative paths resolve against the current folder.
    const QString target = QFileInfo(options->extra.value(out)).absoluteFilePath();
    const QString pdfTarget = options->extra.contains(pdf)
        ? QFileInfo(options->extra.value(pdf)).absoluteFilePath()
        : QString();
    const WorkPaths paths(ctx.workdir);
    if (!isWorkFolder(ctx, paths))
        return BadInput;
    OutputCheck check(paths);
    check.keepCashBook(cashBookFile(paths));
    // --out is checked after the cash book is kept. --pdf is checked after --out is also kept
    // under the label "отчёт --out". An empty pdfTarget is passed too when --pdf is absent.
    if (!outputAllowed(ctx, check, "--out", target)
        || !outputAllowed(ctx, check.keep(target, QStringLiteral("отчёт --out")), "--pdf",
                          pdfTarget))
        return BadInput;
    // Only reads the working folder: a read-only one needs no lock.
    InstanceLock lock(paths);
    if (!lock.tryLock() && !lock.folderReadOnly()) {
        ctx.err << lock.refusalText() << "\n";
        return BadInput;
    }
    try {
        Databases module(paths);
        if (!openCashBook(ctx, module))
            return BadInput;
        CashBook book(module.cashBook().db());
        CashReportData data = CashReport::gather(book, filter);
        // A missing end date becomes today.
        if (!data.to.isValid())
            data.to = QDate::currentDate();
        // A missing start date becomes the first entry's date. With no entries it stays invalid.
        if (!data.from.isValid() && !data.entries.isEmpty())
            data.from = parseShortDate(data.entries.first().date);
        data.monthText = QStringLiteral("Месяц");
        data.yearText = QStringLiteral("Год");
        const QString currency = options->extra.value(receipts);
        // The presence of --receipts enables receipts, and its value names the currency.
        // readCashOptions always demands a value, though it may be an empty string.
        data.withReceipts = options->extra.contains(receipts);
        data.currency = CashReport::currencyFromName(currency);
        // Checked before writing, so no report file is made for totals that overflow.
        if (data.totals.tooLarge() || !std::isfinite(data.balance)) {
            ctx.err << QString::fromUtf16(CashTotals::tooLargeText) << "\n";
            return BadInput;
        }
        const Outcome o = CashReport::write(module.paths().sh(), data, target);
        // The databases are closed before the result is checked and before any PDF conversion.
        module.closeAll();
        if (!o.succeeded()) {
            ctx.err << o.message() << "\n";
            return BadInput;
        }
        QJsonObject result {
            {QStringLiteral("out"), target},
            {QStringLiteral("rows"), int(data.entries.size())},
            {QStringLiteral("income"), Money::json(data.totals.amount(CashAmount::Income))},
            {QStringLiteral("expenses"), Money::json(data.totals.expenses())},
            {QStringLiteral("remainder"), Money::json(data.totals.remainder())},
            {QStringLiteral("balance"), Money::json(data.balance)}};
        // The summary is printed only if the requested PDF was made. A failed conversion leaves
        // the workbook at --out but prints no JSON.
        if (!pdfTarget.isEmpty()) {
            const QString failure = convertToPdf(target, pdfTarget);
            if (!failure.isEmpty()) {
                ctx.err << failure << "\n";
                return BadInput;
            }
            result.insert(QStringLiteral("pdf"), pdfTarget);
        }
        ctx.out << QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact)) << "\n";
    } catch (const Error &e) {
        // An Error from opening, gathering or writing is reported as its message with BadInput.
        ctx.err << e.message() << "\n";
        return BadInput;
    }
    return Ok;
}

} // namespace ruvo::cli
