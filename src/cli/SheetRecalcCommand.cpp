/*
 * Loads a workbook, saves it to a new file (which recalculates its formulas), can also turn the
 * saved file into a PDF, and prints one compact JSON line with per-sheet cell and formula counts,
 * the formulas left uncomputed, and timings. Arguments are parsed first and every output path is
 * cleared by the output check before anything is read. Each failure after parsing writes its
 * message to the error stream and returns BadInput. The timing covers only the read and the write,
 * not the PDF.
 */
#include "cli/CliContext.h"

#include "core/common/ScratchFolder.h"
#include "core/common/WorkPaths.h"
#include "core/settings/OutputCheck.h"
#include "office/DocumentConverter.h"
#include "office/Error.h"
#include "office/FileWrite.h"
#include "office/Workbook.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace ruvo::cli {

// Reads a workbook, recalculates it and writes it back the way every export
// does: a user can check a template edited elsewhere before it is used, and
// see it printed.
int runSheetRecalc(CliContext &ctx)
{
    QString in, out, pdf;
    for (int i = 0; i < ctx.args.size(); ++i) {
        const QString &a = ctx.args.at(i);
        if (a == QLatin1String("--out")) {
            if (i + 1 >= ctx.args.size()) {
                ctx.err << "sheet-recalc: --out needs a file name\n";
                return Usage;
            }
            out = ctx.args.at(++i);
        } else if (a == QLatin1String("--pdf")) {
            if (i + 1 >= ctx.args.size()) {
                ctx.err << "sheet-recalc: --pdf needs a file name\n";
                return Usage;
            }
            // Stored as an absolute path, which is what both the output check and the final copy
            // receive.
            pdf = QFileInfo(ctx.args.at(++i)).absoluteFilePath();
        } else if (in.isNull()) {
            in = a;
        } else {
            ctx.err << "sheet-recalc: unexpected argument " << a << "\n";
            return Usage;
        }
    }
    if (in.isNull() || out.isNull()) {
        ctx.err << "sheet-recalc: usage: sheet-recalc IN --out OUT.xlsx [--pdf OUT.pdf]\n";
        return Usage;
    }
    OutputCheck check(WorkPaths(ctx.workdir));
    // The input is registered before --out is checked; --out is registered only when --pdf is
    // given and only after --out passed its own check, since the || stops at the first refusal.
    check.keep(in, QStringLiteral("исходная книга"));
    if (!outputAllowed(ctx, check, "--out", out)
        || (!pdf.isEmpty()
            && !outputAllowed(ctx, check.keep(out, QStringLiteral("книга --out")), "--pdf", pdf)))
        return BadInput;
    QElapsedTimer timer;
    // Started before the load, so read_ms includes the load and ms covers load plus save.
    timer.start();
    office::Workbook book;
    try {
        book.load(in);
    } catch (const Error &e) {
        ctx.err << e.message() << "\n";
        return BadInput;
    }
    // Fractions of a millisecond: most workbooks read and write in less than one.
    const auto ms = [&timer] {
        // Rounds to whole microseconds, then turns them into milliseconds: 1,234,567 ns gives
        // 1234.567, rounds to 1235, and returns 1.235.
        return std::round(double(timer.nsecsElapsed()) / 1e3) / 1e3;
    };
    const double readMs = ms();
    QList<office::FormulaIssue> issues;
    try {
        // The save does the recalculation and returns the formulas it could not compute, each
        // marked by whether the file's old value was kept.
        issues = book.save(out);
    } catch (const Error &e) {
        ctx.err << e.message() << "\n";
        return BadInput;
    }
    // Taken before the PDF step, so the conversion time is in none of the reported times.
    const double totalMs = ms();
    if (!pdf.isEmpty()) {
        // The converter writes into this scratch folder; only the finished file is copied to the
        // --pdf path.
        ScratchFolder dir;
        const office::ConversionResult c = office::DocumentConverter::sheetToPdf(out, dir.path());
        try {
            if (c.status != office::ConversionResult::Status::Ok)
                throw Error(ErrorCode::Document,
                            c.errorText.isEmpty() ? QStringLiteral("PDF не создан") : c.errorText);
            copyFileAtomically(c.outputPath, pdf);
        } catch (const Error &e) {
            ctx.err << e.message() << "\n";
            return BadInput;
        }
    }

    // The counts come from the book held in memory after the save, not from rereading the output
    // file.
    QJsonArray sheets;
    qint64 cells = 0, formulas = 0;
    for (int s = 0; s < book.sheetCount(); ++s) {
        const office::Worksheet *ws = book.sheet(s);
        qint64 sheetCells = 0, sheetFormulas = 0;
        for (const auto &row : ws->rows()) {
            for (const office::Cell &c : row.cells) {
                // Blank cells count neither as cells nor as formulas.
                if (c.isBlank())
                    continue;
                ++sheetCells;
                if (c.hasFormula())
                    ++sheetFormulas;
            }
        }
        cells += sheetCells;
        formulas += sheetFormulas;
        sheets.append(QJsonObject {{QStringLiteral("name"), ws->name()},
                                   {QStringLiteral("cells"), sheetCells},
                                   {QStringLiteral("formulas"), sheetFormulas}});
    }
    // Not recomputed: either the value the file had is kept, or there is none.
    QJsonArray uncached, kept;
    for (const office::FormulaIssue &issue : std::as_const(issues))
        (issue.kept ? kept : uncached)
            .append(QJsonObject {{QStringLiteral("sheet"), issue.sheet},
                                 {QStringLiteral("cell"), issue.cell.name()},
                                 {QStringLiteral("formula"), issue.formula},
                                 {QStringLiteral("reason"), issue.reason}});
    QJsonObject o {{QStringLiteral("file"), in},
                   {QStringLiteral("out"), out},
                   {QStringLiteral("sheets"), sheets},
                   {QStringLiteral("cells"), cells},
                   {QStringLiteral("formulas"), formulas},
                   {QStringLiteral("computed"), formulas - issues.size()},
                   {QStringLiteral("kept"), kept},
                   {QStringLiteral("uncached"), uncached},
                   {QStringLiteral("read_ms"), readMs},
                   {QStringLiteral("write_ms"), totalMs - readMs},
                   {QStringLiteral("ms"), totalMs}};
    if (!pdf.isEmpty())
        o.insert(QStringLiteral("pdf"), pdf);
    ctx.out << QJsonDocument(o).toJson(QJsonDocument::Compact) << "\n";
    return Ok;
}

} // namespace ruvo::cli
