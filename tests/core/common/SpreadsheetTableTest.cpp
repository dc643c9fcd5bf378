#include "core/common/SpreadsheetTable.h"
#include "core/SheetPackage.h"
#include "core/TestSupport.h"
#include "office/Error.h"
#include "office/Workbook.h"

#include <QBuffer>
#include <QFile>

using namespace ruvo;

namespace {

using test::inlineCell;
using test::sheetPackage;

TEST(SpreadsheetTableTest, SheetCellsReadAsTrimmedTextsUpToTheLastFilledRow)
{
    office::Workbook book;
    office::Worksheet *ws = book.sheet(0);
    ws->setText(1, 1, QStringLiteral("  Штукатурка \t"));
    ws->setNumber(1, 2, 0.1 + 0.2);
    ws->setNumber(1, 3, 1234567.891);
    ws->setNumber(1, 4, 45000);
    office::CellStyle date = ws->style(1, 4);
    date.numberFormat = QStringLiteral("dd/mm/yyyy");
    ws->setStyle(1, 4, date);
    ws->setNumber(3, 6, -2.5);
    // Blank texts and a formatted empty cell below the data make no rows.
    ws->setText(4, 1, QStringLiteral("   "));
    ws->setStyle(6, 2, date);
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("t.xlsx"));
    book.save(path);

    const Expected<SpreadsheetTable> read = SpreadsheetTable::read(path);
    ASSERT_TRUE(read) << read.outcome().message().toStdString();
    const SpreadsheetTable &t = *read;
    EXPECT_EQ(t.rowCount(), 3);
    EXPECT_EQ(t.columnCount(), 6);
    EXPECT_EQ(t.text(1, 1), QStringLiteral("Штукатурка"));
    EXPECT_EQ(t.text(1, 2), QStringLiteral("0,3"));
    EXPECT_EQ(t.text(1, 3), QStringLiteral("1234567,891"));
    EXPECT_EQ(t.text(1, 4), QStringLiteral("15.03.2023"));
    EXPECT_EQ(t.text(2, 1), QString());
    EXPECT_EQ(t.text(3, 6), QStringLiteral("-2,5"));
    EXPECT_EQ(t.text(9, 9), QString());
}

TEST(SpreadsheetTableTest, FindsTheFirstMatchRowByRowThenLeftToRight)
{
    const SpreadsheetTable t = SpreadsheetTable::fromRows({
        {QStringLiteral("Прайс"), QString(), QString(), QString(), QString()},
        {QString(), QString(), QString(), QString(), QStringLiteral("ЦЕНА, руб")},
        {QStringLiteral("цена")},
    });
    const SpreadsheetTable::Cell c = t.find(QStringLiteral("цена"));
    EXPECT_EQ(c.row, 2);
    EXPECT_EQ(c.column, 5);
    EXPECT_FALSE(t.find(QStringLiteral("стоимость")).found());
}

TEST(SpreadsheetTableTest, CsvSeparatorsQuotesAndPointNumbers)
{
    struct Case
    {
        const char *name;
        QByteArray data;
    };
    const Case cases[] = {
        {"semicolons", "A;B;C\r\n\"x;y\";\"say \"\"hi\"\"\";12.50\r\n"},
        {"commas", "A,B,C\n\"x;y\",\"say \"\"hi\"\"\",\"12,50\"\n"},
        {"tabs", "A\tB\tC\n\"x;y\"\t\"say \"\"hi\"\"\"\t12,50"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SpreadsheetTable t = SpreadsheetTable::fromCsv(c.data).value();
        ASSERT_EQ(t.rowCount(), 2);
        EXPECT_EQ(t.text(1, 3), QStringLiteral("C"));
        EXPECT_EQ(t.text(2, 1), QStringLiteral("x;y"));
        EXPECT_EQ(t.text(2, 2), QStringLiteral("say \"hi\""));
        EXPECT_EQ(t.text(2, 3), QStringLiteral("12,50"));
    }
    // Dates and other texts with points are left alone.
    EXPECT_EQ(SpreadsheetTable::fromCsv("01.02.2024;v1.2.3\n")->text(1, 1),
              QStringLiteral("01.02.2024"));
}

// Price lists written by hand: quotes inside a name and a quote left open
// keep every other cell where it was.
TEST(SpreadsheetTableTest, CsvQuotesInsideNamesAndQuotesLeftOpen)
{
    const struct
    {
        const char *name;
        QByteArray data;
        QList<QStringList> rows;
    } cases[] = {
        {"a quote inside an unquoted name",
         "Группа \"А\";шт;10\nКлей;мешок;420\n",
         {{QStringLiteral("Группа \"А\""), QStringLiteral("шт"), QStringLiteral("10")},
          {QStringLiteral("Клей"), QStringLiteral("мешок"), QStringLiteral("420")}}},
        {"a quote left open",
         "\"Плитка;м2;900\nКлей;мешок;420\nГрунт;ведро;700\n",
         {{QStringLiteral("\"Плитка"), QStringLiteral("м2"), QStringLiteral("900")},
          {QStringLiteral("Клей"), QStringLiteral("мешок"), QStringLiteral("420")},
          {QStringLiteral("Грунт"), QStringLiteral("ведро"), QStringLiteral("700")}}},
        {"a line break inside quotes",
         "\"Клей\nбелый\";мешок;420\n",
         {{QStringLiteral("Клей\nбелый"), QStringLiteral("мешок"), QStringLiteral("420")}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SpreadsheetTable t = SpreadsheetTable::fromCsv(c.data).value();
        ASSERT_EQ(t.rowCount(), c.rows.size());
        for (int r = 0; r < c.rows.size(); ++r) {
            for (int col = 0; col < c.rows[r].size(); ++col)
                EXPECT_EQ(t.text(r + 1, col + 1), c.rows[r][col]) << r << ":" << col;
        }
    }
}

// Price lists whose rows reach the last column of the sheet, with a value
// or a format only: only filled cells count, wherever they stand.
TEST(SpreadsheetTableTest, RowsAsWideAsTheSheetCostOnlyTheirFilledCells)
{
    QByteArray rows = "<row r=\"1\">" + inlineCell("B1", "Наименование")
        + inlineCell("F1", "Цена, руб") + "</row>";
    for (int r = 2; r <= 300; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\">"
            + inlineCell("B" + QByteArray::number(r), "Работа " + QByteArray::number(r))
            + "<c r=\"XFD" + QByteArray::number(r) + "\"><v>" + QByteArray::number(r)
            + "</v></c></row>";
    // Rows of formatted empty cells, written without their addresses.
    QByteArray empty;
    for (int c = 0; c < 16384; ++c)
        empty += "<c s=\"1\"/>";
    for (int r = 301; r <= 305; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\">" + empty + "</row>";
    rows += "<row r=\"306\">" + inlineCell("A306", "Итого") + empty.mid(10) + "</row>";
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("wide.xlsx"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(sheetPackage(rows));
    f.close();

    const Expected<SpreadsheetTable> read = SpreadsheetTable::read(path);
    ASSERT_TRUE(read) << read.outcome().message().toStdString();
    EXPECT_EQ(read->rowCount(), 306);
    EXPECT_EQ(read->columnCount(), 16384);
    EXPECT_EQ(read->text(2, 16384), QStringLiteral("2"));
    EXPECT_EQ(read->text(300, 2), QStringLiteral("Работа 300"));
    EXPECT_EQ(read->text(300, 16383), QString());
    EXPECT_EQ(read->text(303, 1), QString());
    EXPECT_EQ(read->text(306, 1), QStringLiteral("Итого"));
    EXPECT_EQ(read->text(306, 2), QString());
    const SpreadsheetTable::Cell head = read->find(QStringLiteral("цена"));
    EXPECT_EQ(head.row, 1);
    EXPECT_EQ(head.column, 6);

    // Past the limit of filled cells the file is refused, empty cells aside.
    office::Workbook book;
    constexpr int filled = 2 + 299 * 2 + 1;
    EXPECT_NO_THROW(book.loadXlsx(sheetPackage(rows), {true, filled}));
    ASSERT_EQ(book.sheet(0)->rows().size(), 306u);
    EXPECT_EQ(book.sheet(0)->rows().at(304).cells.size(), 0u); // row 305 keeps no cell
    try {
        book.loadXlsx(sheetPackage(rows), {true, filled - 1});
        ADD_FAILURE() << "a sheet past the limit was read";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), office::Workbook::tooManyCellsMessage(filled - 1));
    }
}

// A CSV is read in pieces: quoted parts that run across them stay whole, and
// the limits of cells and rows refuse a file before it fills the memory.
TEST(SpreadsheetTableTest, CsvReadInPiecesAndWithinLimits)
{
    constexpr int piece = 1 << 20;
    // A quoted name across the end of the first piece, and a doubled quote
    // split by the end of the second.
    QByteArray data = "Наименование;Цена\n" + QByteArray(piece - 200, 'f') + ";0\n";
    data += "\"" + QByteArray(1000, 'a') + ";\nb\";1\n";
    const qsizetype doubled = 2 * piece - 2 - data.size();
    data += "\"" + QByteArray(doubled, 'c') + "\"\"d\";2\n";
    ASSERT_EQ(data.indexOf("\"\"d"), 2 * piece - 1);
    // A quote not closed within a megabyte is a letter.
    data += "\"x;3\n" + QByteArray(piece + 10, 'y') + ";4\nz\";5\n";
    const Expected<SpreadsheetTable> t = SpreadsheetTable::fromCsv(data);
    ASSERT_TRUE(t) << t.outcome().message().toStdString();
    ASSERT_EQ(t->rowCount(), 7);
    EXPECT_EQ(t->text(3, 1), QString(1000, u'a') + QStringLiteral(";\nb"));
    EXPECT_EQ(t->text(3, 2), QStringLiteral("1"));
    EXPECT_EQ(t->text(4, 1), QString(doubled, u'c') + QStringLiteral("\"d"));
    EXPECT_EQ(t->text(4, 2), QStringLiteral("2"));
    EXPECT_EQ(t->text(5, 1), QStringLiteral("\"x"));
    EXPECT_EQ(t->text(5, 2), QStringLiteral("3"));
    EXPECT_EQ(t->text(6, 2), QStringLiteral("4"));
    EXPECT_EQ(t->text(7, 1), QStringLiteral("z\""));

    // Empty cells do not count against the limit.
    QBuffer cells;
    cells.setData("a;;;;;;b\n;;;;\nc;d;e\n");
    ASSERT_TRUE(cells.open(QIODevice::ReadOnly));
    EXPECT_TRUE(SpreadsheetTable::fromCsv(cells, QStringLiteral("c.csv"), nullptr, 5));
    cells.seek(0);
    const Expected<SpreadsheetTable> tooMany
        = SpreadsheetTable::fromCsv(cells, QStringLiteral("c.csv"), nullptr, 4);
    ASSERT_FALSE(tooMany);
    EXPECT_EQ(tooMany.outcome().message(), office::Workbook::tooManyCellsMessage(4));

    // Blank lines up to the last row a sheet holds are no rows; a value past it is refused.
    QByteArray lines(SpreadsheetTable::MaxRows, '\n');
    EXPECT_EQ(SpreadsheetTable::fromCsv("Цена\n" + lines)->rowCount(), 1);
    const Expected<SpreadsheetTable> tooLong = SpreadsheetTable::fromCsv(lines + "x\n");
    ASSERT_FALSE(tooLong);
    EXPECT_TRUE(tooLong.outcome().message().contains(QStringLiteral("1048576 строк")))
        << tooLong.outcome().message().toStdString();
}

TEST(SpreadsheetTableTest, UnreadableFileFailsWithItsName)
{
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("битый.xlsx"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PK\x03\x04 not a package");
    f.close();
    const Expected<SpreadsheetTable> read = SpreadsheetTable::read(path);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.outcome().status(), Outcome::Status::Failed);
    EXPECT_TRUE(read.outcome().message().contains(QStringLiteral("битый.xlsx")))
        << read.outcome().message().toStdString();
}

} // namespace
