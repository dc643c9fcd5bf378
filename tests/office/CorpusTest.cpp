// Real workbooks saved by the spreadsheet program: each is read, recalculated,
// written and read back. The folder lives outside the repository; without it
// the test is skipped.
#include "OfficeTestTools.h"
#include "RequiredTools.h"

#include "office/Error.h"
#include "office/Workbook.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUrl>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace ruvo::office;
using ruvo::Error;
using namespace ruvo::office::test;

namespace {

QString corpusFolder()
{
    // The environment variable wins over the search. An empty result makes every corpus test skip.
    const QString set
        = QProcessEnvironment::systemEnvironment().value(QStringLiteral("RUVO_XLSX_CORPUS"));
    if (!set.isEmpty())
        return set;
    // ../shared beside the repository, or beside the folder of worktrees.
    QDir dir(QStringLiteral(RUVO_SOURCE_DIR));
    // `cdUp` moves up before the first check, so the search starts at the parent of the source
    // folder and climbs to the root.
    while (dir.cdUp()) {
        const QString candidate = dir.filePath(QStringLiteral("shared/corpus/xlsx-excel"));
        if (QFileInfo(candidate).isDir())
            return candidate;
    }
    return {};
}

bool sameNumber(double a, double b)
{
    // The exact test comes first so that equal infinities match, where `a - b` would be NaN.
    // Otherwise the tolerance is relative to the larger value: 1e12 and 1e12 + 500 differ by 500,
    // which is within 1000, so they count as the same.
    return a == b || std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b));
}

// Differences of the copy from the original, by kind ("value", "formula", ...).
// A value we computed that is not the one the original had cached.
struct Mismatch
{
    // `compare` leaves this empty. The caller fills it in so that `unconfirmed` can find the file.
    QString file;
    QString sheet;
    CellRef cell;
    // The copy's cell, held by value so the mismatch outlives the workbook it came from.
    Cell ours;
};

// Walks both workbooks sheet by sheet, pairing the sheets by position. Differences are returned as
// kind mapped to "Sheet!A1" locations. The counters are raised through the pointers, which must
// not be null. A formula whose computed value differs from the original's cached one goes to
// `mismatches` rather than to the result, so it can later be checked against LibreOffice.
QMap<QString, QStringList> compare(Workbook &original, Workbook &copy, int *uncached, int *checked,
                                   int *formatted, QList<Mismatch> *mismatches)
{
    QMap<QString, QStringList> diff;
    // With different sheet counts, pairing by index means nothing, so only the counts are
    // reported.
    if (original.sheetCount() != copy.sheetCount()) {
        diff[QStringLiteral("sheets")]
            << QStringLiteral("%1 -> %2").arg(original.sheetCount()).arg(copy.sheetCount());
        return diff;
    }
    for (int i = 0; i < original.sheetCount(); ++i) {
        Worksheet *a = original.sheet(i);
        Worksheet *b = copy.sheet(i);
        // A renamed sheet is recorded, but its cells are still compared with the sheet at the same
        // position.
        if (a->name() != b->name())
            diff[QStringLiteral("sheet name")] << a->name() + QStringLiteral(" -> ") + b->name();
        if (a->mergedRanges() != b->mergedRanges())
            diff[QStringLiteral("merges")] << a->name();
        const auto where = [&](int row, const Cell &c) {
            return a->name() + u'!' + CellRef {row, c.column}.name();
        };
        for (const auto &row : a->rows()) {
            for (const Cell &c : row.cells) {
                const Cell *d = b->cell(row.number, c.column);
                // A blank original cell only differs if the copy holds something there. A missing
                // copy cell is fine.
                if (c.isBlank()) {
                    if (d && !d->isBlank())
                        diff[QStringLiteral("value")] << where(row.number, c);
                    continue;
                }
                if (!d) {
                    diff[QStringLiteral("cell lost")] << where(row.number, c);
                    continue;
                }
                // When the formula text or array area changed, the values are not compared.
                if (c.formula != d->formula || c.arrayRange != d->arrayRange) {
                    diff[QStringLiteral("formula")] << where(row.number, c) + u' ' + c.formula
                            + QStringLiteral(" -> ") + d->formula;
                    continue;
                }
                // The copy's formula has no value to compare. It is counted, not reported as a
                // difference.
                if (c.hasFormula() && !d->hasCachedValue) {
                    ++*uncached;
                    continue;
                }
                if (c.hasFormula() && !c.hasCachedValue)
                    continue; // computed by us where the original had nothing to compare
                if (c.hasFormula())
                    ++*checked;
                // Text and error cells compare by their text. Every other type compares by number
                // with the relative tolerance.
                const bool same = c.type == d->type
                    && (c.type == Cell::Type::Text || c.type == Cell::Type::Error
                            ? c.text == d->text
                            : sameNumber(c.number, d->number));
                // Text runs are compared only when the value already matches. `formatted` counts
                // original cells with runs in every case.
                if (!same && c.hasFormula())
                    mismatches->append({{}, a->name(), CellRef {row.number, c.column}, *d});
                else if (!same)
                    diff[QStringLiteral("value")] << where(row.number, c);
                else if (bool(c.runs) != bool(d->runs) || (c.runs && *c.runs != *d->runs))
                    diff[QStringLiteral("text runs")] << where(row.number, c);
                if (c.runs)
                    ++*formatted;
            }
        }
        // The first pass walks only the original's rows. This second pass catches cells that exist
        // only in the copy.
        for (const auto &row : b->rows()) {
            for (const Cell &d : row.cells) {
                const Cell *c = a->cell(row.number, d.column);
                if (!d.isBlank() && (!c || c->isBlank()))
                    diff[QStringLiteral("cell added")] << where(row.number, d);
            }
        }
    }
    return diff;
}

bool sameValue(const Cell &a, const Cell &b)
{
    // The same rule as the inline comparison in `compare`, for a single pair of cells.
    return a.type == b.type
        && (a.type == Cell::Type::Text || a.type == Cell::Type::Error
                ? a.text == b.text
                : sameNumber(a.number, b.number));
}

// Some writers cache a made-up 0 for every formula. Where our value differs
// from the cached one, LibreOffice recalculates the original (a profile that
// recalculates on load): our value must be its value. Returns the mismatches
// it does not confirm, as "file: Sheet!A1".
QStringList unconfirmed(const QList<Mismatch> &mismatches, const QString &folder)
{
    // Each file is listed once, in the order it was first seen, so LibreOffice converts it only
    // once.
    QStringList files;
    for (const Mismatch &m : mismatches) {
        if (!files.contains(m.file))
            files << m.file;
    }
    // A fresh profile keeps the user's own LibreOffice settings out of the run. `out` receives the
    // converted files.
    QTemporaryDir profile, out;
    QDir(profile.path()).mkpath(QStringLiteral("user"));
    QFile settings(profile.filePath(QStringLiteral("user/registrymodifications.xcu")));
    // If the settings file cannot be written, the conversion still runs, with a default profile.
    if (settings.open(QIODevice::WriteOnly)) {
        settings.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
</oor:items>
)");
        settings.close();
    }
    // The mismatch holds only the file name, so the full path is rebuilt from the corpus folder.
    QStringList inputs;
    for (const QString &f : std::as_const(files))
        inputs << QDir(folder).filePath(f);
    QProcess p;
    // A single process converts all the files into `out`.
    p.start(::ruvo::test::toolPath(::ruvo::test::Tool::LibreOffice),
            QStringList {QStringLiteral("-env:UserInstallation=")
                             + QUrl::fromLocalFile(profile.path()).toString(),
                         QStringLiteral("--headless"), QStringLiteral("--norestore"),
                         QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                         QStringLiteral("--outdir"), out.path()}
                + inputs);
    // The run may take up to ten minutes. Its result is not checked here: a file that was not
    // converted fails to load below and stays unconfirmed.
    p.waitForFinished(600000);
    QStringList left;
    QMap<QString, std::shared_ptr<Workbook>> recalculated;
    for (const Mismatch &m : mismatches) {
        const QString where = m.file + QStringLiteral(": ") + m.sheet + u'!' + m.cell.name();
        // Each converted workbook is loaded at most once. A failed load is stored as a null
        // pointer, so it is not retried for the file's other mismatches.
        if (!recalculated.contains(m.file)) {
            auto book = std::make_shared<Workbook>();
            try {
                book->load(
                    out.filePath(QFileInfo(m.file).completeBaseName() + QStringLiteral(".xlsx")));
            } catch (const Error &) {
                book.reset(); // not converted: nothing confirms the value
            }
            recalculated.insert(m.file, book);
        }
        const auto book = recalculated.value(m.file);
        Worksheet *ws = book ? book->sheet(m.sheet) : nullptr;
        const Cell *theirs = ws ? ws->cell(m.cell.row, m.cell.column) : nullptr;
        // A sheet or cell that is missing in the recalculated file leaves the mismatch
        // unconfirmed, just like a different value.
        if (!theirs || !sameValue(m.ours, *theirs))
            left << where;
    }
    return left;
}

} // namespace

TEST(Corpus, ExcelWorkbooksSurviveReadRecalculateWrite)
{
    const QString folder = corpusFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "no corpus folder shared/corpus/xlsx-excel";
    // Sorting by name keeps the order of files, and so the report, the same from run to run.
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QStringLiteral("*.xlsx"), QStringLiteral("*.xlsm")}, QDir::Files, QDir::Name);
    // A corpus folder that exists but holds no workbooks is a failure, not a skip.
    ASSERT_FALSE(files.isEmpty());

    int read = 0, written = 0, identical = 0, uncachedFiles = 0, uncachedFormulas = 0;
    int checkedFormulas = 0, formattedTexts = 0;
    // `QMap` sorts `false` before `true`, so the "left without a value" reasons print first.
    QMap<QPair<bool, QString>, int> reasons; // why formulas were not recomputed, by kept or not
    QStringList refused, broken;
    QMap<QString, QStringList> differing; // kind -> files
    QList<Mismatch> mismatches;
    QMap<QString, int> mismatchedFiles;
    qint64 readMs = 0, writeMs = 0;
    QElapsedTimer timer;
    for (const QFileInfo &file : files) {
        const QString name = file.fileName();
        Workbook original;
        // The timer restarts for each phase. A file that fails to load adds nothing to `readMs`.
        timer.start();
        try {
            original.load(file.filePath());
        } catch (const Error &e) {
            refused << name + QStringLiteral(": ") + e.message();
            continue;
        }
        readMs += timer.elapsed();
        ++read;
        timer.start();
        QList<FormulaIssue> issues;
        // Writing also reports each formula that was not recomputed, with its reason and whether
        // the file's value was kept.
        const QByteArray data = original.toXlsx(&issues);
        for (const FormulaIssue &issue : std::as_const(issues))
            ++reasons[{issue.kept, issue.reason}];
        writeMs += timer.elapsed();
        ++written;
        // A copy whose XML is malformed is not read back. It only goes to `broken`.
        const QStringList problems = xmlProblems(unpack(data));
        if (!problems.isEmpty()) {
            broken << name + QStringLiteral(": ") + problems.join(QStringLiteral("; "));
            continue;
        }
        Workbook copy;
        try {
            copy.loadXlsx(data);
        } catch (const Error &e) {
            broken << name + QStringLiteral(": the copy does not read: ") + e.message();
            continue;
        }
        // The original as it was read, not as recalculated, is the reference.
        Workbook reference;
        reference.load(file.filePath());
        int uncached = 0;
        QList<Mismatch> fileMismatches;
        const auto diff = compare(reference, copy, &uncached, &checkedFormulas, &formattedTexts,
                                  &fileMismatches);
        // `compare` cannot know the file name, so it is filled in here before the mismatches are
        // pooled.
        for (Mismatch &m : fileMismatches)
            m.file = name;
        mismatches += fileMismatches;
        // Used as a set: only the keys, the files with at least one mismatch, are reported.
        if (!fileMismatches.isEmpty())
            ++mismatchedFiles[name];
        if (uncached) {
            ++uncachedFiles;
            uncachedFormulas += uncached;
        }
        // A file counts as identical only if nothing differs and no computed value disagrees.
        if (diff.isEmpty() && fileMismatches.isEmpty())
            ++identical;
        // Each kind lists at most the first three locations per file, to keep the report readable.
        for (auto it = diff.cbegin(); it != diff.cend(); ++it)
            differing[it.key()] << name + QStringLiteral(": ")
                    + it.value().mid(0, 3).join(QStringLiteral(", "));
    }
    int confirmed = 0;
    // Mismatches from all files are checked in one LibreOffice run. Those it confirms are
    // tolerated. The rest become "computed value" differences and fail the test.
    if (!mismatches.isEmpty()) {
        const QStringList left = unconfirmed(mismatches, folder);
        confirmed = int(mismatches.size() - left.size());
        for (const QString &where : left)
            differing[QStringLiteral("computed value")] << where;
    }
    // `arg` always fills the lowest-numbered placeholder still left. In the order of the calls
    // below, `readMs` fills %7, `writeMs` %8, `checkedFormulas` %9 and `formattedTexts` %10, which
    // matches the text.
    QString report = QStringLiteral("files %1, read %2, written %3, identical %4; formulas left "
                                    "without a cached value: %5 in %6 files; computed values "
                                    "checked against the original's: %9; texts in several fonts: "
                                    "%10; read %7 ms, write %8 ms")
                         .arg(files.size())
                         .arg(read)
                         .arg(written)
                         .arg(identical)
                         .arg(uncachedFormulas)
                         .arg(uncachedFiles)
                         .arg(readMs)
                         .arg(writeMs)
                         .arg(checkedFormulas)
                         .arg(formattedTexts);
    // The list of files includes every file that had a mismatch, whether confirmed or not.
    if (confirmed)
        report += QStringLiteral("\ncomputed values other than the cached ones, as LibreOffice "
                                 "recalculates them: %1 in %2 files (%3)")
                      .arg(confirmed)
                      .arg(mismatchedFiles.size())
                      .arg(mismatchedFiles.keys().join(QStringLiteral(", ")));
    for (auto it = reasons.cbegin(); it != reasons.cend(); ++it)
        report += QStringLiteral("\n%1 %2 times: %3")
                      .arg(it.key().first ? QStringLiteral("kept with the file's value")
                                          : QStringLiteral("left without a value"))
                      .arg(it.value())
                      .arg(it.key().second);
    // Per kind, the count is of the entries collected, and up to three are shown as examples.
    for (auto it = differing.cbegin(); it != differing.cend(); ++it)
        report += QStringLiteral("\ndiffering by %1: %2 files, e.g. %3")
                      .arg(it.key())
                      .arg(it.value().size())
                      .arg(it.value().mid(0, 3).join(QStringLiteral(" | ")));
    std::cout << report.toStdString() << std::endl;
    // The report is printed before the expectations, so the figures appear even when the test
    // fails.
    EXPECT_TRUE(refused.isEmpty()) << refused.join(u'\n').toStdString();
    EXPECT_TRUE(broken.isEmpty()) << broken.join(u'\n').toStdString();
    EXPECT_TRUE(differing.isEmpty()) << report.toStdString();
}

// The copy of a formula carries the value the file had: kept where we do not
// recompute, recomputed to the same value where we do. Some files cache a
// made-up value (a 0 for every formula); where LibreOffice, recalculating the
// original, gives our value rather than the cached one, ours counts as the
// recomputation. What falls short is listed with the reason.
TEST(Corpus, FormulaCellsKeepTheValueTheWriterCached)
{
    const QString folder = corpusFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "no corpus folder shared/corpus/xlsx-excel";
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QStringLiteral("*.xlsx"), QStringLiteral("*.xlsm")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    // Same rule as `sameValue`: exact or relatively close numbers, and equal text for text and
    // error cells.
    const auto close = [](const Cell &a, const Cell &b) {
        if (a.type != b.type)
            return false;
        if (a.type == Cell::Type::Text || a.type == Cell::Type::Error)
            return a.text == b.text;
        return a.number == b.number
            || std::fabs(a.number - b.number)
            <= 1e-9 * std::max(std::fabs(a.number), std::fabs(b.number));
    };
    // Seventeen significant digits show a double exactly, so two values that print alike are
    // really equal.
    const auto shown = [](const Cell &c) {
        switch (c.type) {
        case Cell::Type::Text:
            return u'"' + c.text + u'"';
        case Cell::Type::Error:
            return c.text;
        case Cell::Type::Empty:
            return QStringLiteral("nothing");
        default:
            return QString::number(c.number, 'g', 17);
        }
    };
    // `total` counts original formula cells that have a cached value, `same` those whose copy
    // carries a matching value, and `kept` the issues where the file's value was kept.
    qint64 total = 0, same = 0, kept = 0;
    QStringList rest;
    QList<Mismatch> differing;
    for (const QFileInfo &file : files) {
        Workbook reference, book;
        // Two loads of the same file: `book` is written out, while `reference` stays as it was
        // read.
        try {
            reference.load(file.filePath());
            book.load(file.filePath());
        } catch (const Error &) {
            continue; // the round-trip test reports what does not read
        }
        QList<FormulaIssue> issues;
        Workbook copy;
        copy.loadXlsx(book.toXlsx(&issues));
        // Keyed by sheet name and cell name. The pointers point into `issues`, which lives until
        // the end of this file's iteration. If a key repeats, the last issue wins.
        QMap<QPair<QString, QString>, const FormulaIssue *> why;
        for (const FormulaIssue &issue : std::as_const(issues)) {
            why.insert({issue.sheet, issue.cell.name()}, &issue);
            kept += issue.kept;
        }
        for (int s = 0; s < reference.sheetCount(); ++s) {
            const Worksheet *a = reference.sheet(s);
            // The copy's sheet is looked up by name. When it is missing, every one of its cells
            // counts as carrying nothing.
            const Worksheet *b = copy.sheet(a->name());
            for (const auto &row : a->rows()) {
                for (const Cell &c : row.cells) {
                    // Without a cached value in the original there is nothing to hold the copy to.
                    if (!c.hasFormula() || !c.hasCachedValue)
                        continue;
                    ++total;
                    const Cell *d = b ? b->cell(row.number, c.column) : nullptr;
                    if (d && d->hasCachedValue && close(c, *d)) {
                        ++same;
                        continue;
                    }
                    const QString name = CellRef {row.number, c.column}.name();
                    const FormulaIssue *issue = why.value({a->name(), name});
                    // Only a copy cell that has a value can be confirmed by LibreOffice. A cell
                    // left without one is just listed.
                    if (d && d->hasCachedValue)
                        differing.append({file.fileName(), a->name(), {row.number, c.column}, *d});
                    // The line starts with "file: Sheet!A1 =", the same text `unconfirmed`
                    // returns, followed by a space. The prefix test below relies on this.
                    rest << QStringLiteral("%1: %2!%3 =%4: file %5, copy %6%7")
                                .arg(file.fileName(), a->name(), name, c.formula, shown(c),
                                     d && d->hasCachedValue ? shown(*d) : QStringLiteral("nothing"),
                                     issue ? QStringLiteral(" (") + issue->reason + u')'
                                           : QString());
                }
            }
        }
    }
    ASSERT_GT(total, 0);
    qint64 confirmed = 0;
    if (!differing.isEmpty()) {
        // LibreOffice is required only when some value actually needs confirming.
        RUVO_REQUIRE_TOOL(::ruvo::test::Tool::LibreOffice);
        const QStringList left = unconfirmed(differing, folder);
        for (const Mismatch &m : std::as_const(differing)) {
            const QString where = m.file + QStringLiteral(": ") + m.sheet + u'!' + m.cell.name();
            if (left.contains(where))
                continue;
            ++confirmed;
            // A confirmed cell stays in the listing but is marked, so the printout shows every
            // cell that fell short.
            for (QString &line : rest) {
                if (line.startsWith(where + u' '))
                    line += QStringLiteral(" [LibreOffice recalculates the original to ours]");
            }
        }
    }
    // For example, 990 matching and 5 confirmed out of 1000 gives 0.995, which passes the 0.99 bar
    // below.
    const double share = double(same + confirmed) / double(total);
    std::cout << QStringLiteral("formula cells with a cached value: %1; the copy carries the same "
                                "value: %2 (%3 %, %4 of them kept as the file had them); with "
                                "the %5 whose cached value LibreOffice does not reproduce either: "
                                "%6 %; the others:\n")
                     .arg(total)
                     .arg(same)
                     .arg(100.0 * double(same) / double(total), 0, 'f', 2)
                     .arg(kept)
                     .arg(confirmed)
                     .arg(share * 100, 0, 'f', 2)
                     .toStdString()
              << rest.join(u'\n').toStdString() << std::endl;
    EXPECT_GE(share, 0.99) << rest.join(u'\n').toStdString();
}

namespace {

// Compares workbooks pairwise (original, copy, original, copy...) as openpyxl
// reads them: sheets, cell values and formulas (array ones with their area),
// merges. Prints one JSON line per pair that differs.
const char *const openpyxlCompare = R"PY(
import sys, json, openpyxl
try:
    from openpyxl.worksheet.formula import ArrayFormula
except ImportError:  # older openpyxl reads array formulas as plain ones
    ArrayFormula = ()

def content(path):
    wb = openpyxl.load_workbook(path)
    sheets = {}
    for ws in wb.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                v = c.value
                if v is None:
                    continue
                if isinstance(v, ArrayFormula):
                    v = 'array %s %s' % (v.ref, v.text)
                elif hasattr(v, 'isoformat'):
                    v = 'date ' + v.isoformat()
                else:
                    v = type(v).__name__ + ' ' + repr(v)
                cells[c.coordinate] = v
        sheets[ws.title] = (cells, sorted(str(m) for m in ws.merged_cells.ranges))
    return wb.sheetnames, sheets

args = sys.argv[1:]
for original, copy in zip(args[0::2], args[1::2]):
    try:
        a_names, a = content(original)
    except Exception as e:
        continue  # openpyxl cannot read the original itself: nothing to compare
    try:
        b_names, b = content(copy)
    except Exception as e:
        print(json.dumps({'file': original, 'kind': 'copy unreadable', 'what': str(e)[:200]}))
        continue
    if a_names != b_names:
        print(json.dumps({'file': original, 'kind': 'sheets', 'what': '%s -> %s' % (a_names, b_names)}))
        continue
    for name in a:
        ca, ma = a[name]
        cb, mb = b[name]
        if ma != mb:
            print(json.dumps({'file': original, 'kind': 'merges', 'what': name}))
        keys = sorted(set(ca) | set(cb))
        bad = [k for k in keys if ca.get(k) != cb.get(k)]
        if bad:
            k = bad[0]
            print(json.dumps({'file': original, 'kind': 'cells',
                              'what': '%s!%s %s -> %s (%d cells)' % (name, k, ca.get(k), cb.get(k), len(bad))}))
)PY";

} // namespace

// A sample of the copies as other programs see them: openpyxl reads the same
// cells, formulas and merges as in the original, and LibreOffice opens each
// with the same sheets.
TEST(Corpus, SampleCopiesReadTheSameInOtherPrograms)
{
    const QString folder = corpusFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "no corpus folder shared/corpus/xlsx-excel";
    RUVO_REQUIRE_TOOL(::ruvo::test::Tool::Openpyxl);
    RUVO_REQUIRE_TOOL(::ruvo::test::Tool::LibreOffice);
    // Unlike the tests above, an empty folder is not asserted here. It just yields nothing to
    // compare.
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QStringLiteral("*.xlsx"), QStringLiteral("*.xlsm")}, QDir::Files, QDir::Name);
    QTemporaryDir out;
    QStringList pairs, copies;
    QMap<QString, QStringList> sheetNames; // copy -> sheets
    // Takes every 33rd file by sorted name: with 100 files, that is indices 0, 33, 66 and 99.
    for (qsizetype i = 0; i < files.size(); i += 33) {
        Workbook book;
        book.load(files[i].filePath());
        // Copies are named by index, which avoids name clashes and gives an `.xlsm` original an
        // `.xlsx` copy.
        const QString copy = out.filePath(QStringLiteral("%1.xlsx").arg(i));
        book.save(copy);
        // Original and copy alternate, as the script pairs the even and odd arguments.
        pairs << files[i].filePath() << copy;
        copies << copy;
        for (int s = 0; s < book.sheetCount(); ++s)
            sheetNames[copy] << book.sheet(s)->name();
    }
    {
        QString error;
        // The script prints only for pairs that differ, so any output at all fails the test.
        const QString result = runPython(QString::fromLatin1(openpyxlCompare), pairs, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_TRUE(result.trimmed().isEmpty()) << result.toStdString();
        std::cout << "openpyxl compared " << pairs.size() / 2 << " copies" << std::endl;
    }
    {
        // LibreOffice keeps each file's name, so it converts into a subfolder rather than over the
        // copies themselves.
        const QString converted = out.filePath(QStringLiteral("lo"));
        QDir().mkpath(converted);
        // A fresh profile, without the recalculation setting that `unconfirmed` writes.
        QTemporaryDir profile;
        QProcess p;
        p.start(::ruvo::test::toolPath(::ruvo::test::Tool::LibreOffice),
                QStringList {QStringLiteral("-env:UserInstallation=")
                                 + QUrl::fromLocalFile(profile.path()).toString(),
                             QStringLiteral("--headless"), QStringLiteral("--norestore"),
                             QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                             QStringLiteral("--outdir"), converted}
                    + copies);
        ASSERT_TRUE(p.waitForFinished(600000));
        for (const QString &copy : std::as_const(copies)) {
            // The converted file has the same name as the copy, inside the subfolder.
            const QString result = QDir(converted).filePath(QFileInfo(copy).fileName());
            Workbook reopened;
            try {
                reopened.load(result);
            } catch (const Error &e) {
                ADD_FAILURE() << "LibreOffice did not open " << copy.toStdString() << ": "
                              << e.message().toStdString();
                continue;
            }
            QStringList names;
            for (int s = 0; s < reopened.sheetCount(); ++s)
                names << reopened.sheet(s)->name();
            // The sheet names LibreOffice writes must match those of the book that was saved, in
            // the same order.
            EXPECT_EQ(names, sheetNames.value(copy)) << copy.toStdString();
        }
        std::cout << "LibreOffice opened " << copies.size() << " copies" << std::endl;
    }
}
