/*
 * Checks that a KS-2 act filled into its template agrees with the program's totals and lays out as
 * a printable form. The fixture writes the templates into a temporary folder. Its fill helper
 * recalculates a document, loads the template chosen for it and runs fillKs2Sheet, which returns
 * the rows where the table, totals and signatures landed. Tests either call fill or go through the
 * whole ExportExcel::run. They then read the sheet back to check texts, formulas, styles, borders,
 * page breaks and print titles. Some tests also pass the files through LibreOffice and pdftotext
 * when those tools are present.
 */
#include "RequiredTools.h"
#include "core/CliSupport.h"
#include "core/TestSupport.h"
#include "core/TotalsScenarios.h"
#include "core/common/TextUtil.h"
#include "core/common/WorkPaths.h"
#include "core/data/Databases.h"
#include "core/estimate/EstimateFile.h"
#include "core/estimate/EstimateTestRows.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/ExportExcel.h"
#include "core/output/ExportFixtures.h"
#include "core/output/Ks2SheetLayout.h"
#include "core/output/Ks2Template.h"
#include "office/DocumentConverter.h"
#include "office/FontModel.h"
#include "office/Range.h"
#include "office/Workbook.h"
#include "office/XlsxWriter.h"

#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

using namespace ruvo;
using namespace ruvo::test;
using namespace ruvo::Ks2Template::Col;
namespace Row = ruvo::Ks2Template::Row;

namespace {

// Scans from `from` to the last used row and returns the first row whose trimmed text in the
// column equals text, or 0 when none does; callers assert the result is above 0. Starting later
// skips earlier matches, such as a "1" above the numbered columns of the table.
int rowOf(const office::Worksheet &s, int column, const QString &text, int from = 1)
{
    for (int r = from; r <= s.lastRow(); ++r) {
        if (s.text(r, column).trimmed() == text)
            return r;
    }
    return 0;
}

// Act data with every party, date and signer filled, so each header place has something to check.
// The customer's last details field is empty while the contractor's holds a second number, which
// is why only the contractor line ends with two phone numbers.
Ks2ActData sampleAct()
{
    Ks2ActData a;
    a.customer = QStringLiteral("Иванов Пётр Сергеевич");
    a.customerDetails = {true,
                         QStringLiteral("ИНН 7101000001"),
                         QStringLiteral("г. Тула"),
                         QStringLiteral("+7 900 123-45-67"),
                         {}};
    a.contractor = QStringLiteral("ООО \"Ремонт\"");
    a.contractorDetails = {true, QStringLiteral("ИНН 7102000002, р/с 40702"),
                           QStringLiteral("г. Тула, ул. Мира, 1"),
                           QStringLiteral("+7 4872 11-22-33"), QStringLiteral("+7 4872 11-22-34")};
    a.workName = QStringLiteral("Жилой дом");
    a.workAddress = QStringLiteral("ул. Лесная, д. 5");
    a.object = QStringLiteral("Квартира 12");
    a.contractNumber = QStringLiteral("007");
    a.contractDate = QDate(2019, 6, 1);
    a.periodFrom = QDate(2019, 7, 1);
    a.periodTo = QDate(2019, 7, 31);
    a.handedBy = QStringLiteral("Сидоров А. В.");
    a.handedByPosition = QStringLiteral("Прораб");
    a.acceptedBy = QStringLiteral("Иванов П. С.");
    a.acceptedByPosition = QStringLiteral("Директор");
    a.apartment = QStringLiteral("12");
    return a;
}

// Takes the document by value and turns it into a KS-2 act on the program's own template with
// sampleAct's data, keeping its rows and parameters.
ExportDocument ks2Document(ExportDocument d)
{
    d.kind = DocumentKind::Ks2Act;
    d.templateKind = DocumentTemplate::Own;
    d.ks2 = sampleAct();
    return d;
}

// n positions of one section, between its heading and its total.
QList<EstimateRow> positionRows(int n)
{
    // Codes are zero-padded to three digits, e.g. i = 7 gives "15-01-007". The quantity is i % 7 +
    // 1 followed by ",5", so i = 8 gives "2,5". The price is 100 + i, so no two rows have the same
    // price.
    QList<EstimateRow> rows {sectionHeading(1, QStringLiteral("Отделка"))};
    for (int i = 1; i <= n; ++i)
        rows << pricedPosition(QStringLiteral("15-01-%1").arg(i, 3, 10, QLatin1Char('0')),
                               QStringLiteral("Работа %1").arg(i), QStringLiteral("м2"),
                               QString::number(i % 7 + 1) + QStringLiteral(",5"),
                               QString::number(100 + i));
    rows << sectionTotal(1);
    return rows;
}

// Enough positions for several pages.
QList<EstimateRow> manyRows()
{
    return positionRows(120);
}

// The documents whose act must end where the program's totals end: every
// scenario of the totals table (each coefficient kind, VAT added and
// included, advance and the parameters, the remainder, materials) and a
// long one.
QList<std::pair<std::string, ExportDocument>> documents()
{
    // Each entry keeps the scenario's name for SCOPED_TRACE, so a failing total points at its
    // scenario.
    QList<std::pair<std::string, ExportDocument>> list;
    for (const TotalsScenario &c : totalsScenarios())
        list.append({c.name, ks2Document(exportDocument(c, 0))});
    ExportDocument many = ks2Document(sampleDocument());
    many.rows = manyRows();
    list.append({"several pages", many});
    return list;
}

// Each test gets a fresh temporary folder with the templates written into its Sh subfolder, so a
// test that edits a template changes only its own copy.
class Ks2Sheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sh = dir.file(QStringLiteral("Sh"));
        DocumentTemplates::writeMissingTemplates(sh);
    }

    // Fills the act in memory as the export does.
    Ks2SheetRows fill(const ExportDocument &d, office::Workbook &book, TotalsResult *out = nullptr)
    {
        // Totals and materials are computed before the template is loaded because fillKs2Sheet
        // writes those figures into the sheet. `out` receives the same totals, so callers compare
        // against exactly what was filled. Only sheet 0 is filled.
        TotalsResult totals;
        MaterialsTotals materials;
        ExportExcel::recalculate(d, &totals, &materials);
        book.load(ExportExcel::templatePath(d, sh));
        office::Worksheet &s = *book.sheet(0);
        const Ks2SheetRows rows = fillKs2Sheet(s, d, totals, materials);
        if (out)
            *out = totals;
        return rows;
    }

    TempFolder dir;
    QString sh;
};

// The grand row is found by "ВСЕГО" in F and the works total by the total marker in X. Both AD
// values, and the header cost cell O, are compared after kopecks() against the program's figures.
// This reads cell values, so formulas must already hold computed results.
void expectTotals(const office::Worksheet &s, const TotalsResult &totals)
{
    const int grand = rowOf(s, F, QStringLiteral("ВСЕГО"));
    ASSERT_GT(grand, 0);
    EXPECT_EQ(kopecks(s.value(grand, AD).toDouble()), kopecks(totals.total));
    EXPECT_EQ(kopecks(s.value(Row::cost, O).toDouble()), kopecks(totals.total));
    const int works = rowOf(s, X, Ks2Template::totalMarker);
    ASSERT_GT(works, 0);
    EXPECT_EQ(kopecks(s.value(works, AD).toDouble()), kopecks(totals.worksSum));
}

} // namespace

TEST_F(Ks2Sheet, TheActsTotalIsTheProgramsTotal)
{
    const auto docs = documents();
    // At least 8 documents, so a shrunken scenario list cannot make the loop pass with nothing
    // checked.
    ASSERT_GE(docs.size(), 8);
    for (const auto &[name, d] : docs) {
        SCOPED_TRACE(name);
        const ExportResult r = ExportExcel::run(d, {sh, dir.file(QStringLiteral("Sm")), {}, {}});
        ASSERT_TRUE(r.ok()) << r.message.toStdString() << " " << r.details.toStdString();
        office::Workbook book;
        book.load(r.outputPath);
        const office::Worksheet &s = *book.sheet(0);
        expectTotals(s, r.totals);
        const int grand = rowOf(s, F, QStringLiteral("ВСЕГО"));
        // The header cost cell refers to the grand total rather than holding a copy, e.g. a grand
        // row of 60 gives "=AD60".
        EXPECT_EQ(s.formula(Row::cost, O), QStringLiteral("=AD") + QString::number(grand));
        EXPECT_EQ(s.text(Row::costInWords, B), r.totals.words);
        // The print area follows the rows inserted: the signatures are in it.
        ASSERT_TRUE(s.printArea().has_value());
        // The print area must reach at least one row past the "accepted" signature marker, so the
        // signature line and the row under it print.
        EXPECT_GE(s.printArea()->last.row, rowOf(s, C, Ks2Template::acceptedMarker) + 1);
        EXPECT_EQ(s.printArea()->last.column, AG);
    }
}

// Files without cached values: LibreOffice computes every formula itself.
TEST_F(Ks2Sheet, LibreOfficeRecalculatesToTheSameTotal)
{
    // Skipped when LibreOffice is absent. The files are written by XlsxWriter straight from the
    // filled book, not by the export, so LibreOffice has to compute every formula.
    RUVO_REQUIRE_TOOL(Tool::LibreOffice);
    QTemporaryDir bare;
    QStringList inputs;
    QList<std::pair<std::string, TotalsResult>> expected;
    for (const auto &[name, d] : documents()) {
        office::Workbook book;
        TotalsResult totals;
        fill(d, book, &totals);
        // Files are named act0, act1 and so on by their index, which keeps each input at the same
        // index as its expected totals.
        const QString path = bare.filePath(QStringLiteral("act%1.xlsx").arg(inputs.size()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(office::XlsxWriter::write(book));
        f.close();
        inputs.append(path);
        expected.append({name, totals});
    }
    QTemporaryDir profile;
    QTemporaryDir out;
    QProcess p;
    // All files are converted in one call. -env:UserInstallation points LibreOffice at a temporary
    // profile, given as a file URL, so no existing profile is used.
    p.start(toolPath(Tool::LibreOffice),
            QStringList {QStringLiteral("-env:UserInstallation=")
                             + QUrl::fromLocalFile(profile.path()).toString(),
                         QStringLiteral("--headless"), QStringLiteral("--norestore"),
                         QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                         QStringLiteral("--outdir"), out.path()}
                + inputs);
    // Waits up to 900000 ms. The exit code is not checked; a file that did not convert fails when
    // it is loaded and compared.
    ASSERT_TRUE(p.waitForFinished(900000));
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(expected.at(i).first);
        office::Workbook book;
        // Each converted file keeps its input's name inside the output folder.
        book.load(QDir(out.path()).filePath(QFileInfo(inputs.at(i)).fileName()));
        expectTotals(*book.sheet(0), expected.at(i).second);
    }
}

TEST_F(Ks2Sheet, HeaderPositionsAndSignatures)
{
    // A priced position is inserted at index 1, straight after the document's first row, so the
    // test knows one row's code, quantity and price exactly.
    ExportDocument d = ks2Document(sampleDocument());
    d.numberPrefix = QStringLiteral("А");
    d.rows.insert(1,
                  pricedPosition(QStringLiteral("01-02-003"), QStringLiteral("Разметка"),
                                 QStringLiteral("м"), QStringLiteral("2"), QStringLiteral("50")));
    office::Workbook book;
    const Ks2SheetRows rows = fill(d, book);
    const office::Worksheet &s = *book.sheet(0);

    // Without the legal data option: name, address, phone, fax.
    const QString customer = QStringLiteral("Иванов Пётр Сергеевич, г. Тула, +7 900 123-45-67");
    EXPECT_EQ(s.text(Row::investor, E), customer);
    EXPECT_EQ(s.text(Row::customer, E), customer);
    EXPECT_EQ(s.text(Row::contractor, E),
              QStringLiteral("ООО \"Ремонт\", г. Тула, ул. Мира, 1, +7 4872 11-22-33, "
                             "+7 4872 11-22-34"));
    EXPECT_EQ(s.text(Row::construction, E), QStringLiteral("Жилой дом, ул. Лесная, д. 5"));
    EXPECT_EQ(s.text(Row::constructionCaption, J), QStringLiteral("(наименование, адрес)"));
    EXPECT_EQ(s.text(Row::object, C), QStringLiteral("Квартира 12"));
    EXPECT_EQ(s.text(Row::contractNumber, AD), QStringLiteral("007"));
    EXPECT_EQ(s.text(Row::contractDate, AD), QStringLiteral("01.06.2019"));
    // The number prefix is joined to the document number with a hyphen.
    EXPECT_EQ(s.text(Row::document, N), QStringLiteral("А-17"));
    EXPECT_EQ(s.text(Row::document, Q), QStringLiteral("07.07.2019"));
    EXPECT_EQ(s.text(Row::document, W), QStringLiteral("01.07.2019"));
    EXPECT_EQ(s.text(Row::document, AA), QStringLiteral("31.07.2019"));

    // The grid's order, though every row goes in above the spare one.
    const int first = rowOf(s, A, QStringLiteral("1"), Row::costInWords + 1) + 1;
    EXPECT_EQ(rows.firstPosition, first);
    // Document row i lands on row first + i, in document order, with its name passed through
    // trimLow.
    for (qsizetype i = 0; i < d.rows.size(); ++i)
        EXPECT_EQ(s.text(first + int(i), F), trimLow(d.rows.at(i).name())) << i;
    // The works total follows the last position directly, e.g. first = 30 with 6 rows puts it on
    // row 36.
    EXPECT_EQ(rows.worksTotal, first + int(d.rows.size()));
    EXPECT_EQ(s.text(rows.worksTotal, X), Ks2Template::totalMarker);
    // The rate number is a text, its leading zero kept.
    EXPECT_EQ(s.value(first + 1, O), QVariant(QStringLiteral("01-02-003")));
    EXPECT_EQ(s.style(first + 1, O).numberFormat, QStringLiteral("@"));
    EXPECT_EQ(s.value(first + 1, U).toDouble(), 2);
    EXPECT_EQ(s.value(first + 1, Y).toDouble(), 50);
    // Quantity 2 times price 50 gives the sum of 100 in AD.
    EXPECT_EQ(s.value(first + 1, AD).toDouble(), 100);
    // A heading: bold, without price and sum.
    EXPECT_TRUE(s.style(first, F).font.bold);
    EXPECT_FALSE(s.value(first, Y).isValid());
    EXPECT_FALSE(s.value(first, AD).isValid());

    // Both signature rows hold the position in F and the name in U.
    EXPECT_EQ(s.text(rows.handed, F), QStringLiteral("Прораб"));
    EXPECT_EQ(s.text(rows.handed, U), QStringLiteral("Сидоров А. В."));
    EXPECT_EQ(s.text(rows.accepted, F), QStringLiteral("Директор"));
    EXPECT_EQ(s.text(rows.accepted, U), QStringLiteral("Иванов П. С."));
}

// How the act prints: at the width of the landscape page, its columns filling
// it; the program's own page breaks, never one that leaves the closing block
// ("Итого", the chain, "ВСЕГО", both signatures) apart from the last rows of
// the table, and no page cut short but for that.
TEST_F(Ks2Sheet, PrintedAtThePageWidthEndingWithTheLastRowsOfTheTable)
{
    // Takes the scenario with every chain step but 40 positions, so a long chain under the table
    // meets a multi-page table.
    ExportDocument longChain = ks2Document(exportDocument(
        totalsScenario("subsections after a closed section, every step at once"), 0));
    longChain.rows = positionRows(40);
    // Counts from a few positions to 120, including neighbouring pairs, move the table's end to
    // different places on the pages.
    const struct
    {
        const char *what;
        QList<EstimateRow> rows;
        ExportDocument doc;
    } cases[] = {
        {"a few positions", sampleRows(), ks2Document(sampleDocument())},
        {"10 positions", positionRows(10), ks2Document(sampleDocument())},
        {"25 positions", positionRows(25), ks2Document(sampleDocument())},
        {"26 positions", positionRows(26), ks2Document(sampleDocument())},
        {"40 positions", positionRows(40), ks2Document(sampleDocument())},
        {"41 positions", positionRows(41), ks2Document(sampleDocument())},
        {"100 positions", positionRows(100), ks2Document(sampleDocument())},
        {"120 positions", manyRows(), ks2Document(sampleDocument())},
        {"40 positions, materials and every step of the chain", longChain.rows, longChain},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The rows replace the document's own rows; for the long chain case they are the same
        // rows.
        ExportDocument d = c.doc;
        d.rows = c.rows;
        office::Workbook book;
        const Ks2SheetRows rows = fill(d, book);
        const office::Worksheet &s = *book.sheet(0);
        const office::PageSetup &p = s.pageSetup();
        ASSERT_EQ(p.orientation, office::PageSetup::Orientation::Landscape);
        EXPECT_TRUE(p.fitToPage);
        EXPECT_EQ(p.fitToWidth, 1);
        EXPECT_EQ(p.fitToHeight, 0);

        // The spreadsheet's column unit: Arial 10 has digits of 7 pixels.
        double sheetWidth = 0;
        // Converts each column's width in characters to pixels for a 7-pixel digit: trunc((256·w +
        // 18) / 256 · 7). It then takes 0.75 points per pixel. For w = 10: (2560 + 18) / 256 · 7 =
        // 70.49, which truncates to 70 px, or 52.5 pt.
        for (int col = A; col <= AG; ++col)
            sheetWidth
                += std::trunc((256 * s.columnWidth(col) + std::trunc(128.0 / 7)) / 256 * 7) * 0.75;
        // The 11.69 × 8.27 inch landscape page minus its margins, in points at 72 per inch. The
        // columns must fit its width and fill at least 98% of it.
        const double pageWidth = (11.69 - p.left - p.right) * 72;
        const double pageHeight = (8.27 - p.top - p.bottom) * 72;
        EXPECT_LE(sheetWidth, pageWidth);
        EXPECT_GE(sheetWidth, pageWidth * 0.98);

        // The heading of the table repeats on every page.
        const int numbers = rowOf(s, A, QStringLiteral("1"), Row::costInWords + 1);
        ASSERT_GT(numbers, 0);
        bool titles = false;
        // The workbook's print-titles name must end with the two rows above the numbered row
        // through that row, e.g. a numbered row of 25 gives "$23:$25".
        for (const office::DefinedName &n : book.definedNames())
            titles = titles
                || (n.name == u"_xlnm.Print_Titles"
                    && n.formula.endsWith(QStringLiteral("$%1:$%2").arg(numbers - 2).arg(numbers)));
        EXPECT_TRUE(titles);

        const int last = s.printArea()->last.row;
        ASSERT_GE(last, rows.accepted + 1);
        // `height` sums row heights over a closed range. pageContent adds the repeated title rows
        // for any page starting below the numbered row, since they print again there.
        const auto height = [&s](int first, int end) {
            double h = 0;
            for (int r = first; r <= end; ++r)
                h += s.rowHeight(r);
            return h;
        };
        const double titlesHeight = height(numbers - 2, numbers);
        const auto pageContent = [&](int first, int end) {
            return height(first, end) + (first > numbers ? titlesHeight : 0);
        };
        // Each break b ends a page at row b and starts the next at b + 1. Breaks must rise
        // strictly (no empty page) and lie before the last printed row.
        QList<int> starts {1};
        for (int b : s.rowBreaks()) {
            ASSERT_GT(b, starts.last()) << "breaks in order, no empty page";
            ASSERT_LT(b, last);
            starts.append(b + 1);
        }
        // value(1, last) gives `last` when there are no breaks, so a single-page act passes
        // whenever it prints past the first position.
        EXPECT_GT(starts.value(1, last), rows.firstPosition)
            << "the first page holds the table's start";
        for (qsizetype i = 0; i < starts.size(); ++i) {
            const int first = starts.at(i);
            const int end = i + 1 < starts.size() ? starts.at(i + 1) - 1 : last;
            SCOPED_TRACE("page from row " + std::to_string(first) + " to " + std::to_string(end));
            EXPECT_LE(pageContent(first, end), pageHeight);
            if (i + 1 == starts.size())
                break;
            // Cut short only when the rest would not go with it.
            if (pageContent(first, end + 1) <= pageHeight * 0.9) {
                EXPECT_GT(pageContent(first, last), pageHeight * 0.9);
            }
        }
        const int lastPage = starts.last();
        // When the last two table rows plus the whole closing block fit in 90% of a page, the last
        // page must start no later than two rows above the works total.
        if (pageContent(rows.worksTotal - 2, last) <= pageHeight * 0.9) {
            EXPECT_LE(lastPage, rows.worksTotal - 2)
                << "the last page starts with rows of the table";
        } else {
            // A chain longer than a page: "ВСЕГО" still comes after lines of it.
            EXPECT_LE(lastPage, rows.grandTotal - 2);
        }
        if (starts.size() > 1) {
            // With several pages, the last one starts inside the table or below it, never in the
            // header.
            EXPECT_GE(lastPage, rows.firstPosition);
        }
        // The grand total always lies on the last page.
        EXPECT_GT(rows.grandTotal, lastPage);
    }
}

// The caption before the contract number prints whole: in the form as it
// comes, and in an older one that merged it over too few columns.
TEST_F(Ks2Sheet, TheContractCaptionPrintsWhole)
{
    const QString caption = QStringLiteral("Договор подряда (контракт)");
    const struct
    {
        const char *what;
        int firstColumn; // of the caption's cells in the template; 0: as it comes
    } cases[] = {{"the form as it comes", 0},
                 {"an older form: R to X", R},
                 {"a form with the caption over V to X only", V}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // For an older form, the caption's merged cells on the contract number row are found
        // between A and X. They are unmerged and cleared, and the caption is merged again from the
        // case's column to X with its old style. The result is saved over the template before
        // filling.
        if (c.firstColumn > 0) {
            office::Workbook old;
            old.load(sh + u'/' + Ks2Template::fileName());
            office::Worksheet &t = *old.sheet(0);
            std::optional<office::CellRange> at;
            for (int col = A; col <= X && !at; ++col)
                if (t.text(Row::contractNumber, col) == caption)
                    at = t.mergedAreaAt(Row::contractNumber, col);
            ASSERT_TRUE(at.has_value());
            const office::CellStyle style = t.style(Row::contractNumber, at->first.column);
            t.unmerge(*at);
            t.clearContents(Row::contractNumber, at->first.column);
            // Cells left of the new merge get the workbook's first style, so none keeps the old
            // caption's formatting.
            for (int col = at->first.column; col < c.firstColumn; ++col)
                t.setStyle(Row::contractNumber, col, t.workbook()->styles().style(0));
            t.setText(Row::contractNumber, c.firstColumn, caption);
            t.range(Row::contractNumber, c.firstColumn, Row::contractNumber, X).merge();
            t.setStyle(Row::contractNumber, c.firstColumn, style);
            old.save(sh + u'/' + Ks2Template::fileName());
        }
        office::Workbook book;
        fill(ks2Document(sampleDocument()), book);
        const office::Worksheet &s = *book.sheet(0);
        int column = 0;
        for (int col = A; col <= AG && column == 0; ++col)
            if (s.text(Row::contractNumber, col) == caption)
                column = col;
        ASSERT_GT(column, 0);
        // An unmerged caption counts as a one-cell area.
        const office::CellRange area
            = s.mergedAreaAt(Row::contractNumber, column)
                  .value_or(
                      office::CellRange(Row::contractNumber, column, Row::contractNumber, column));
        EXPECT_EQ(area.last.column, X) << "it ends where the number's caption begins";
        double widthChars = 0;
        for (int col = area.first.column; col <= area.last.column; ++col)
            widthChars += s.columnWidth(col);
        const office::CellStyle &style = s.style(Row::contractNumber, column);
        // The merged width in characters is turned into pixels for a 7-pixel digit, and the font
        // model counts the wrapped lines. The caption passes on one line, or when the cell wraps
        // and the row gives at least 9 points per line, e.g. 18 for two lines.
        const double lines = office::FontModel::lineCount(
            caption, style.font, true, office::FontModel::columnPixels(widthChars, 7));
        EXPECT_TRUE(lines == 1 || (style.wrap && s.rowHeight(Row::contractNumber) >= lines * 9))
            << lines << " lines in " << widthChars << " characters";
        // The number's own caption and value stay in place next to the caption.
        EXPECT_EQ(s.text(Row::contractNumber, Y), QStringLiteral("номер"));
        EXPECT_EQ(s.text(Row::contractNumber, AD), QStringLiteral("007"));
    }
}

// The lines under the table box their title and the values they hold, never
// an empty cell: no ladder of empty boxes down the chain.
TEST_F(Ks2Sheet, ChainLinesBoxOnlyWhatTheyHold)
{
    // True when none of the four sides has a border line.
    const auto noBorders = [](const office::CellStyle &st) {
        const office::CellStyle::Borders &b = st.borders;
        return b.left.line == office::BorderLine::None && b.right.line == office::BorderLine::None
            && b.top.line == office::BorderLine::None && b.bottom.line == office::BorderLine::None;
    };
    for (const auto &[name, d] : documents()) {
        SCOPED_TRACE(name);
        office::Workbook book;
        const Ks2SheetRows rows = fill(d, book);
        const office::Worksheet &s = *book.sheet(0);
        // Every row between the works total and the grand total must be a chain line with a title
        // in F. Each cell is judged by the first cell of its merged area, so every part of a merge
        // takes the merge's value. A cell is empty when it has neither a value nor a formula, and
        // it must have borders exactly when it is not empty.
        for (int r = rows.worksTotal + 1; r < rows.grandTotal; ++r) {
            ASSERT_FALSE(s.text(r, F).isEmpty()) << "row " << r << " is a chain line with a title";
            for (int col = F; col <= AG; ++col) {
                const office::CellRange area
                    = s.mergedAreaAt(r, col).value_or(office::CellRange(r, col, r, col));
                const int first = area.first.column;
                const bool empty = !s.value(r, first).isValid() && s.formula(r, first).isEmpty();
                EXPECT_EQ(noBorders(s.style(r, col)), empty)
                    << s.text(r, F).toStdString() << ", column " << col;
            }
        }
    }
}

// What the customer's accountant gets: the PDF made from the act by the
// office, page by page.
TEST_F(Ks2Sheet, ThePdfEndsWithTheLastRowsTheTotalAndBothSignaturesTogether)
{
    // Needs both LibreOffice and pdftotext. The helper waits up to 60 s and returns pdftotext's
    // standard output decoded as UTF-8.
    RUVO_REQUIRE_TOOL(Tool::LibreOffice);
    RUVO_REQUIRE_TOOL(Tool::Pdftotext);
    const auto pdftotext = [](const QStringList &args) {
        QProcess p;
        p.start(toolPath(Tool::Pdftotext), args);
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    for (int n : {10, 40}) {
        SCOPED_TRACE(std::to_string(n) + " positions");
        ExportDocument d = ks2Document(sampleDocument());
        d.rows = positionRows(n);
        // Each count gets its own output file, so the two runs do not overwrite each other.
        const ExportResult r = ExportExcel::run(d,
                                                {sh,
                                                 dir.file(QStringLiteral("Sm")),
                                                 {},
                                                 dir.file(QStringLiteral("акт%1.xlsx").arg(n))});
        ASSERT_TRUE(r.ok()) << r.details.toStdString();
        const office::ConversionResult pdf = office::DocumentConverter::toPdf(r.outputPath, 300000);
        ASSERT_EQ(pdf.status, office::ConversionResult::Status::Ok) << pdf.errorText.toStdString();

        // pdftotext writes text to "-" (standard output) with a form feed between pages. Trailing
        // blank pieces after the last form feed are dropped so that `pages.last()` is the real
        // last page.
        QStringList pages
            = pdftotext({QStringLiteral("-layout"), pdf.outputPath, QStringLiteral("-")})
                  .split(u'\f');
        while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        ASSERT_FALSE(pages.isEmpty());
        const QString &lastPage = pages.last();
        // The last page must hold the last two positions, the works total, the grand total and
        // both signatures. No earlier page may hold the grand total or the "accepted" signature.
        for (const QString &text :
             {QStringLiteral("Работа %1").arg(n - 1), QStringLiteral("Работа %1").arg(n),
              QStringLiteral("Итого"), QStringLiteral("ВСЕГО"), QStringLiteral("Сдал"),
              QStringLiteral("Принял")})
            EXPECT_TRUE(lastPage.contains(text)) << text.toStdString() << " not on the last page:\n"
                                                 << lastPage.toStdString();
        for (qsizetype i = 0; i + 1 < pages.size(); ++i) {
            EXPECT_FALSE(pages.at(i).contains(QStringLiteral("Принял"))) << "page " << i + 1;
            EXPECT_FALSE(pages.at(i).contains(QStringLiteral("ВСЕГО"))) << "page " << i + 1;
        }
        EXPECT_TRUE(pages.first().contains(QStringLiteral("Договор подряда (контракт)")))
            << pages.first().toStdString();

        // The sheet spans the page: its right-hand code boxes end near the
        // right margin, not in the middle of the page.
        const QString boxes = pdftotext({QStringLiteral("-bbox"), QStringLiteral("-f"),
                                         QStringLiteral("1"), QStringLiteral("-l"),
                                         QStringLiteral("1"), pdf.outputPath, QStringLiteral("-")});
        const QRegularExpression pageWidth(QStringLiteral("<page width=\"([0-9.]+)\""));
        const QRegularExpression wordEnd(QStringLiteral("xMax=\"([0-9.]+)\""));
        const auto width = pageWidth.match(boxes);
        ASSERT_TRUE(width.hasMatch()) << boxes.left(400).toStdString();
        double right = 0;
        for (auto it = wordEnd.globalMatch(boxes); it.hasNext();)
            right = std::max(right, it.next().captured(1).toDouble());
        EXPECT_GT(right, width.captured(1).toDouble() * 0.85);
    }
}

TEST_F(Ks2Sheet, LegalDataGroundTextAndPrivateOwner)
{
    // With both legal-data options set, each party line is the name plus the first details text,
    // at font size 9. The ground work type changes the construction row's caption to "Основание"
    // and clears the caption under it. With organisations off, the accepted line becomes the
    // owner's: apartment and phone instead of a position.
    ExportDocument d = ks2Document(sampleDocument());
    d.customerAddLegal = true;
    d.contractorAddLegal = true;
    d.ks2.workType = Ks2ActData::WorkType::Ground;
    d.ks2.workName = QStringLiteral("Смета № 17, договор № 007");
    d.ks2.organisations = false;
    office::Workbook book;
    const Ks2SheetRows rows = fill(d, book);
    const office::Worksheet &s = *book.sheet(0);
    EXPECT_EQ(s.text(Row::customer, E), QStringLiteral("Иванов Пётр Сергеевич, ИНН 7101000001"));
    EXPECT_EQ(s.style(Row::customer, E).font.size, 9);
    EXPECT_EQ(s.text(Row::contractor, E),
              QStringLiteral("ООО \"Ремонт\", ИНН 7102000002, р/с 40702"));
    EXPECT_EQ(s.text(Row::construction, B), QStringLiteral("Основание"));
    EXPECT_EQ(s.text(Row::construction, E), QStringLiteral("Смета № 17, договор № 007"));
    EXPECT_EQ(s.text(Row::constructionCaption, J), QString());

    // The owner signs with the apartment and the phone; the handing-over
    // line keeps its position.
    EXPECT_EQ(s.text(rows.handed, F), QStringLiteral("Прораб"));
    EXPECT_EQ(s.text(rows.accepted, C), QStringLiteral("Принял № кв."));
    EXPECT_EQ(s.text(rows.accepted, G), QStringLiteral("12"));
    EXPECT_EQ(s.text(rows.accepted, I), QStringLiteral("+7 900 123-45-67"));
    EXPECT_EQ(s.text(rows.accepted + 1, I), QStringLiteral("(номер телефона)"));
    EXPECT_EQ(s.text(rows.accepted, U), QStringLiteral("Иванов П. С."));
    EXPECT_EQ(s.text(rows.accepted, F), QString());
}

// The form's places are followed through the rows inserted, not counted from
// the end of the sheet: lines the user added under the signatures move
// nothing, and the chain starts at the form's own total line.
TEST_F(Ks2Sheet, AnEditedFormKeepsItsPlaces)
{
    // Two texts are put four and seven rows below the template's last row and saved over the
    // template. The places fill finds must stay the same regardless.
    office::Workbook edited;
    edited.load(sh + u'/' + Ks2Template::fileName());
    office::Worksheet &t = *edited.sheet(0);
    const int below = t.lastRow() + 4;
    t.setText(below, C, QStringLiteral("Экземпляр заказчика"));
    t.setText(below + 3, C, QStringLiteral("Примечание"));
    edited.save(sh + u'/' + Ks2Template::fileName());

    const TotalsScenario &c = totalsScenario("advance, lifting and purchase");
    ExportDocument d = ks2Document(exportDocument(c, 0));
    office::Workbook book;
    TotalsResult totals;
    const Ks2SheetRows rows = fill(d, book, &totals);
    // Recalculated so that the cells read by expectTotals hold computed values.
    book.recalculate();
    const office::Worksheet &s = *book.sheet(0);
    expectTotals(s, totals);
    EXPECT_EQ(s.text(rows.worksTotal, X), Ks2Template::totalMarker);
    // The first chain line continues from the form's total line.
    const int advance = rowOf(s, F, QStringLiteral("Аванс"), rows.worksTotal);
    EXPECT_EQ(advance, rows.worksTotal + 1);
    EXPECT_TRUE(s.formula(advance, AD)
                    .startsWith(QStringLiteral("=ОКРУГЛ(AD") + QString::number(rows.worksTotal)))
        << s.formula(advance, AD).toStdString();
    EXPECT_EQ(s.text(rows.handed, C), Ks2Template::handedMarker);
    EXPECT_EQ(s.text(rows.handed, U), QStringLiteral("Сидоров А. В."));
    // The user's note stays below the accepted signature.
    EXPECT_GT(rowOf(s, C, QStringLiteral("Примечание")), rows.accepted);
}

// The command line makes the act of a saved KS-2 document from its "ks2"
// table, with the total of the file's totals.
TEST(Ks2Command, ExportMakesTheActOfTheFile)
{
    // Builds and saves a KS-2 estimate file with the act stored through toRows. The module object
    // lives in an inner scope, so it is gone before the command line runs on the same work folder.
    TempFolder dir;
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    const QString file = dir.file(QStringLiteral("Sm/акт.sim"));
    {
        Databases module(paths);
        EstimateDocument doc;
        EstimateFile::createNew(module, nullptr, doc, QDate(2024, 1, 15));
        doc.rows = sampleRows();
        doc.params.number = QStringLiteral("9");
        doc.params.kind = DocumentKind::Ks2Act;
        Ks2ActData act = sampleAct();
        act.workType = Ks2ActData::WorkType::Ground;
        act.workName = QStringLiteral("Смета № 9");
        doc.ks2 = act.toRows();
        ASSERT_TRUE(EstimateFile::save(module, doc, file).succeeded());
    }
    const QString out = dir.file(QStringLiteral("out/акт.xlsx"));
    const CliRun r = runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("export"),
                             file, QStringLiteral("--out"), out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    office::Workbook book;
    book.load(out);
    const office::Worksheet &s = *book.sheet(0);
    EXPECT_EQ(s.name(), QStringLiteral("АКТ КС-2"));
    EXPECT_EQ(s.text(Row::construction, B), QStringLiteral("Основание"));
    EXPECT_EQ(s.text(Row::construction, E), QStringLiteral("Смета № 9"));
    EXPECT_EQ(s.text(Row::contractNumber, AD), QStringLiteral("007"));
    // The document number shows without a prefix.
    EXPECT_EQ(s.text(Row::document, N), QStringLiteral("9"));
    const int grand = rowOf(s, F, QStringLiteral("ВСЕГО"));
    ASSERT_GT(grand, 0);
    // The grand total must match the "total" field of the command's JSON output.
    EXPECT_EQ(kopecks(s.value(grand, AD).toDouble()), kopecks(r.json().value(u"total").toDouble()));
}
