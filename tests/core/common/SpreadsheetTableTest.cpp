#include "core/common/SpreadsheetTable.h"
#include "core/TestSupport.h"
#include "office/Workbook.h"

#include <QFile>

using namespace ruvo;

namespace {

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
        const SpreadsheetTable t = SpreadsheetTable::fromCsv(c.data);
        ASSERT_EQ(t.rowCount(), 2);
        EXPECT_EQ(t.text(1, 3), QStringLiteral("C"));
        EXPECT_EQ(t.text(2, 1), QStringLiteral("x;y"));
        EXPECT_EQ(t.text(2, 2), QStringLiteral("say \"hi\""));
        EXPECT_EQ(t.text(2, 3), QStringLiteral("12,50"));
    }
    // Dates and other texts with points are left alone.
    EXPECT_EQ(SpreadsheetTable::fromCsv("01.02.2024;v1.2.3\n").text(1, 1),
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
        const SpreadsheetTable t = SpreadsheetTable::fromCsv(c.data);
        ASSERT_EQ(t.rowCount(), c.rows.size());
        for (int r = 0; r < c.rows.size(); ++r) {
            for (int col = 0; col < c.rows[r].size(); ++col)
                EXPECT_EQ(t.text(r + 1, col + 1), c.rows[r][col]) << r << ":" << col;
        }
    }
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
