/*
 * Checks the cash-flow report end to end: CashReport::fill writes a CashReportData into the
 * built-in template, and the tests read the cells back by row and column. The static helpers for
 * currency names, the period line, the data check, the file name, writing from the template and
 * the companion database are checked on their own. Entries start at row 12, so with n entries the
 * ИТОГО row is 12 + n and the summary begins two rows below it. Every fill test leans on that
 * arithmetic.
 */
#include "core/cash/CashReport.h"
#include "core/TestSupport.h"
#include "core/common/MoneyText.h"
#include "core/common/NumberText.h"
#include "core/data/DatabaseSchema.h"
#include "core/data/Databases.h"
#include "core/data/SqliteDatabase.h"
#include "office/Workbook.h"
#include "office/Worksheet.h"

#include <QDir>
#include <QFile>

using namespace ruvo;

namespace {

// Builds one entry with only the chosen amount column set. The value stays text, so tests can feed
// values such as "5000р" or "0,005". Customer and object are fixed, so every entry belongs to
// sample's party.
CashEntry entry(const QString &date, CashAmount amount, const QString &value,
                const QString &note = QString())
{
    CashEntry e;
    e.date = date;
    e.amount(amount) = value;
    e.note = note;
    e.customer = QStringLiteral("Иванов");
    e.object = QStringLiteral("Дача");
    return e;
}

// Builds a three-entry report spanning 01.03.2024 to 07.03.2024: income 10000 with a note,
// material 2500.5 and workers' pay 3000. The caller gives the balance, and the report date is
// 31.03.2024, which reportPath puts into the file name.
CashReportData sample(double balance)
{
    CashReportData d;
    d.entries
        = {entry(QStringLiteral("01.03.2024"), CashAmount::Income, QStringLiteral("10000"),
                 QStringLiteral("Аванс")),
           entry(QStringLiteral("05.03.2024"), CashAmount::Material, QStringLiteral("2500.5")),
           entry(QStringLiteral("07.03.2024"), CashAmount::WorkersPay, QStringLiteral("3000"))};
    // Totals are set from the entries here. Each test that replaces the entries recomputes them,
    // since the summary rows are compared with d.totals.
    d.totals = computeTotals(d.entries);
    d.balance = balance;
    d.customer = QStringLiteral("Иванов");
    d.object = QStringLiteral("Дача");
    d.contractor = QStringLiteral("ИП Петров");
    d.workName = QStringLiteral("Ремонт кухни");
    d.to = QDate(2024, 3, 31);
    d.monthText = QStringLiteral("Март");
    return d;
}

// Reads the texts of one column from row from to row to, both inclusive, so a header block or a
// run of entries is compared in one check.
QStringList column(const office::Worksheet &s, int column, int from, int to)
{
    QStringList out;
    for (int r = from; r <= to; ++r)
        out << s.text(r, column);
    return out;
}

// Each filled call reloads the built-in template into m_book before filling, so every test starts
// from a fresh sheet. The returned reference points into m_book.
class CashReportFixture : public ::testing::Test
{
protected:
    office::Worksheet &filled(const CashReportData &d)
    {
        m_book.loadXlsx(CashReport::templateXlsx());
        CashReport::fill(m_book, d);
        return *m_book.sheet(0);
    }
    office::Workbook m_book;
};

// With three entries the rows sit at 12 to 14, ИТОГО at 12 + 3 = 15 and the summary at 17 to 19.
// The header block above them does not move with n.
TEST_F(CashReportFixture, RowsAndTotalsWhereThePartPutsThem)
{
    const CashReportData d = sample(0);
    const office::Worksheet &s = filled(d);
    EXPECT_EQ(s.name(), QStringLiteral("Движение средств"));
    EXPECT_EQ(column(s, 2, 1, 3),
              (QStringList {QStringLiteral("Иванов"), QStringLiteral("Дача"),
                            QStringLiteral("ИП Петров")}));
    EXPECT_EQ(s.text(5, 3), QStringLiteral("Ремонт кухни"));
    EXPECT_EQ(s.text(8, 1), QStringLiteral("01.03.2024 – 07.03.2024"));
    // The balance follows two spaces and uses a comma decimal. With 7000 the thousands are split
    // by a non-breaking space, as the balance test shows.
    EXPECT_EQ(s.text(9, 8), QStringLiteral("Общий остаток  0,00"));
    EXPECT_EQ(s.text(10, 3), QStringLiteral("Моя з/п"));

    EXPECT_EQ(column(s, 1, 12, 14),
              (QStringList {QStringLiteral("01.03.2024"), QStringLiteral("05.03.2024"),
                            QStringLiteral("07.03.2024")}));
    // Amount columns as the sheet places them: 2 holds income, 3 "Моя з/п", 4 material, 6 workers'
    // pay, 7 other and 8 the note.
    EXPECT_EQ(s.value(12, 2).toDouble(), 10000);
    EXPECT_EQ(s.value(13, 4).toDouble(), 2500.5); // typed with a point
    EXPECT_EQ(s.text(12, 3), QString()); // empty amounts stay empty
    EXPECT_EQ(s.text(12, 8), QStringLiteral("Аванс"));

    // n = 3: "ИТОГО" in row 15; zero totals are left empty.
    EXPECT_EQ(s.text(15, 1), QStringLiteral("ИТОГО"));
    EXPECT_EQ(s.value(15, 2).toDouble(), 10000);
    EXPECT_EQ(s.text(15, 3), QString());
    EXPECT_EQ(s.value(15, 4).toDouble(), 2500.5);
    EXPECT_EQ(s.text(15, 5), QString());
    EXPECT_EQ(s.value(15, 6).toDouble(), 3000);
    EXPECT_EQ(s.text(15, 7), QString());

    EXPECT_EQ(column(s, 1, 17, 19),
              (QStringList {QStringLiteral("Приход"), QStringLiteral("Расход"),
                            QStringLiteral("Текущий статок")}));
    // The report's totals are the window's.
    EXPECT_DOUBLE_EQ(s.value(17, 3).toDouble(), d.totals.amount(CashAmount::Income));
    // Expenses and remainder are compared with the same CashTotals the report was given.
    EXPECT_DOUBLE_EQ(s.value(18, 3).toDouble(), d.totals.expenses());
    EXPECT_DOUBLE_EQ(s.value(19, 3).toDouble(), d.totals.remainder());
    // No balance rows while the balance is not shown.
    EXPECT_EQ(s.text(20, 1), QString());
    EXPECT_EQ(s.text(21, 1), QString());
}

// A row typed as "5000р" prints as typed and counts nothing; a row of
// kopeck halves prints what it counts, so the column adds up.
TEST_F(CashReportFixture, PrintedRowsAddUpToTheTotal)
{
    // Five entries move ИТОГО to 12 + 5 = 17. "5000р" is no number, so the income total is 500.
    // The other column gets 0,005 three times: each row prints 0,01, and ИТОГО shows 0.03 rather
    // than 0.015 rounded to 0.02.
    CashReportData d = sample(0);
    d.entries = {entry(QStringLiteral("01.03.2024"), CashAmount::Income, QStringLiteral("500")),
                 entry(QStringLiteral("02.03.2024"), CashAmount::Income, QStringLiteral("5000р")),
                 entry(QStringLiteral("03.03.2024"), CashAmount::Other, QStringLiteral("0,005")),
                 entry(QStringLiteral("04.03.2024"), CashAmount::Other, QStringLiteral("0,005")),
                 entry(QStringLiteral("05.03.2024"), CashAmount::Other, QStringLiteral("0,005"))};
    d.totals = computeTotals(d.entries);
    const office::Worksheet &s = filled(d);
    EXPECT_EQ(s.text(13, 2), QStringLiteral("5000р"));
    // The typed text is stored as a string cell, not converted to a number.
    EXPECT_EQ(s.value(13, 2).typeId(), QMetaType::QString);
    // n = 5: "ИТОГО" in row 17.
    EXPECT_EQ(s.text(17, 1), QStringLiteral("ИТОГО"));
    EXPECT_EQ(s.value(17, 2).toDouble(), 500);
    double other = 0;
    for (int r = 12; r <= 16; ++r)
        other += s.value(r, 7).toDouble();
    // Money::round absorbs the floating error of adding 0.01 three times before the comparison
    // with the total.
    EXPECT_EQ(Money::round(other), s.value(17, 7).toDouble());
    EXPECT_EQ(s.value(17, 7).toDouble(), 0.03);
}

TEST_F(CashReportFixture, BalanceRowsOnlyWhenTheBalanceIsShown)
{
    // A balance of 7000 brings the two balance rows. "Предыдущий остаток" is the balance less the
    // period's remainder, and "Итого остаток" is the balance itself.
    const CashReportData d = sample(7000);
    const office::Worksheet &s = filled(d);
    EXPECT_EQ(s.text(9, 8), QStringLiteral("Общий остаток  7\u00A0000,00"));
    EXPECT_EQ(s.text(20, 1), QStringLiteral("Предыдущий остаток"));
    EXPECT_DOUBLE_EQ(s.value(20, 3).toDouble(), 7000 - d.totals.remainder());
    EXPECT_EQ(s.text(21, 1), QStringLiteral("Итого остаток"));
    EXPECT_DOUBLE_EQ(s.value(21, 3).toDouble(), 7000);
}

// Income 100 and material 100 leave a zero remainder, which prints as an empty cell. With receipts
// on, the receipt block starts two rows after the summary, at row 20, with a title carrying the
// tenge sign. Headers are in row 21, lines start at 22, and "Итого" is at 22 + 2 = 24 with 60 + 40
// = 100.
TEST_F(CashReportFixture, ZeroRemainderIsLeftEmptyAndReceiptsFollow)
{
    CashReportData d = sample(0);
    d.entries = {entry(QStringLiteral("01.03.2024"), CashAmount::Income, QStringLiteral("100")),
                 entry(QStringLiteral("02.03.2024"), CashAmount::Material, QStringLiteral("100"))};
    d.entries[1].receiptKey = QStringLiteral("k");
    d.totals = computeTotals(d.entries);
    d.withReceipts = true;
    d.currency = AmountInWords::Tenge;
    d.receipts = {{QStringLiteral("1"), QStringLiteral("02.03.2024"), QStringLiteral("Цемент"),
                   QStringLiteral("мешок"), QStringLiteral("2"), QStringLiteral("30"),
                   QStringLiteral("60"), QStringLiteral("k")},
                  {QStringLiteral("2"), QStringLiteral("02.03.2024"), QStringLiteral("Песок"),
                   QStringLiteral("т"), QStringLiteral("1"), QStringLiteral("40"),
                   QStringLiteral("40"), QStringLiteral("k")}};
    const office::Worksheet &s = filled(d);
    // n = 2: "ИТОГО" in row 14, the summary in rows 16 to 18.
    EXPECT_EQ(s.text(18, 1), QStringLiteral("Текущий статок"));
    EXPECT_EQ(s.text(18, 3), QString());
    EXPECT_EQ(s.text(20, 1), QStringLiteral("Материалы (тг.):"));
    EXPECT_EQ(s.text(21, 2), QStringLiteral("Наименование"));
    EXPECT_EQ(column(s, 2, 22, 23),
              (QStringList {QStringLiteral("Цемент"), QStringLiteral("Песок")}));
    EXPECT_EQ(s.text(24, 1), QStringLiteral("Итого"));
    // The name spans three columns; the sum stands in the last one.
    EXPECT_EQ(s.text(21, 8), QStringLiteral("Сумма"));
    EXPECT_DOUBLE_EQ(s.value(22, 6).toDouble(), 2);
    // Quantity 2 times price 30 gives the sum 60. The quantity lands in column 6, and the sum in
    // column 8, the last of the row.
    EXPECT_DOUBLE_EQ(s.value(22, 8).toDouble(), 60);
    EXPECT_DOUBLE_EQ(s.value(24, 8).toDouble(), 100);
}

// The receipts tab lists the currencies by name and the command line takes
// the name; anything else is the rouble.
TEST(CashReport, CurrencyNamesAndSigns)
{
    // Each case is checked both ways, name to currency and currency to name, along with the sign.
    const struct
    {
        QString name;
        AmountInWords::Currency currency;
        QString sign;
    } cases[] = {
        {QStringLiteral("Рубль РФ"), AmountInWords::Ruble, QStringLiteral("р.")},
        {QStringLiteral("Доллар США"), AmountInWords::Dollar, QStringLiteral("$")},
        {QStringLiteral("Гривна"), AmountInWords::Hryvnia, QStringLiteral("грн.")},
        {QStringLiteral("Белорусский рубль"), AmountInWords::BelRuble, QStringLiteral("Br")},
        {QStringLiteral("Тенге"), AmountInWords::Tenge, QStringLiteral("тг.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(CashReport::currencyFromName(c.name), c.currency);
        EXPECT_EQ(CashReport::currencyName(c.currency), c.name);
        EXPECT_EQ(CashReport::currencySign(c.currency), c.sign);
    }
    // An empty name, an unknown currency and "тенге" in lower case all fall back to the rouble, so
    // a name must match exactly, letter case included.
    for (const QString &other : {QString(), QStringLiteral("Евро"), QStringLiteral("тенге")})
        EXPECT_EQ(CashReport::currencyFromName(other), AmountInWords::Ruble);
}

// With month 0 the line spans the first to the last entry date. With a month whose entries stay in
// one year, it reads "За  Март  2024г." from monthText. When the entries span two years, it covers
// that month of the first entry's year from its first to its last day, so 02.03.2023 yields
// 01.03.2023 – 31.03.2023.
TEST(CashReport, PeriodLine)
{
    const struct
    {
        const char *name;
        QString first, last;
        int month;
        QString line;
    } cases[] = {
        {"no month", QStringLiteral("01.03.2024"), QStringLiteral("20.04.2024"), 0,
         QStringLiteral("01.03.2024 – 20.04.2024")},
        {"a month of one year", QStringLiteral("01.03.2024"), QStringLiteral("20.03.2024"), 3,
         QStringLiteral("За  Март  2024г.")},
        {"a month of two years", QStringLiteral("02.03.2023"), QStringLiteral("20.03.2024"), 3,
         QStringLiteral("01.03.2023 – 31.03.2023")},
    };
    for (const auto &c : cases) {
        CashReportData d;
        d.entries = {entry(c.first, CashAmount::Income, QStringLiteral("1")),
                     entry(c.last, CashAmount::Income, QStringLiteral("1"))};
        d.month = c.month;
        d.monthText = QStringLiteral("Март");
        EXPECT_EQ(CashReport::periodLine(d), c.line) << c.name;
    }
}

// check fails in three cases: no entries, an entry with an empty date, and an empty object. Each
// gives the same message, while the full sample passes.
TEST(CashReport, EmptyOrPartylessRowsAreRefused)
{
    CashReportData none;
    none.customer = QStringLiteral("Иванов");
    none.object = QStringLiteral("Дача");
    CashReportData noDate = sample(0);
    noDate.entries.first().date.clear();
    CashReportData noObject = sample(0);
    noObject.object.clear();
    for (const CashReportData &d : {none, noDate, noObject}) {
        const Outcome o = CashReport::check(d);
        EXPECT_TRUE(o.isFailed());
        EXPECT_EQ(o.message(), QStringLiteral("Пустая затея"));
    }
    EXPECT_TRUE(CashReport::check(sample(0)).succeeded());
}

// The customer contains "../" and quotes, and the object contains a slash. Each slash and double
// quote becomes a backquote, so the folder stays /tmp/docs and ".." is only text in the name. The
// name is customer, two spaces, object, then "от" and d.to.
TEST(CashReport, FileNameStaysInTheFolder)
{
    CashReportData d = sample(0);
    d.customer = QStringLiteral("../ООО \"Ромашка\"");
    d.object = QStringLiteral("Склад/2");
    const QString path = CashReport::reportPath(QStringLiteral("/tmp/docs"), d);
    EXPECT_EQ(QFileInfo(path).absolutePath(), QStringLiteral("/tmp/docs"));
    EXPECT_EQ(QFileInfo(path).fileName(),
              QStringLiteral("Движение средств ..`ООО `Ромашка`  Склад`2 от 31.03.2024.xlsx"));
}

// With no template in Sh, write first stores the built-in one there. The report then shows ИТОГО
// in row 15, as three entries put it.
TEST(CashReport, WrittenFromTheTemplateInSh)
{
    test::TempFolder dir;
    const QString sh = dir.file(QStringLiteral("Sh"));
    QDir().mkpath(sh);
    const QString out = dir.file(QStringLiteral("report.xlsx"));
    ASSERT_TRUE(CashReport::write(sh, sample(0), out).succeeded());
    EXPECT_TRUE(QFile::exists(QDir(sh).filePath(CashReport::templateName())));
    office::Workbook book;
    book.load(out);
    EXPECT_EQ(book.sheet(0)->text(15, 1), QStringLiteral("ИТОГО"));

    // A template the user changed is used as it is.
    office::Workbook own;
    // A template saved into Sh with cell 4,1 changed is loaded in place of the built-in copy, so
    // the change reaches the report.
    own.loadXlsx(CashReport::templateXlsx());
    own.sheet(0)->setText(4, 1, QStringLiteral("Моя фирма"));
    own.save(QDir(sh).filePath(CashReport::templateName()));
    ASSERT_TRUE(CashReport::write(sh, sample(0), out).succeeded());
    office::Workbook again;
    again.load(out);
    EXPECT_EQ(again.sheet(0)->text(4, 1), QStringLiteral("Моя фирма"));
}

// writeCompanionData stores the report in the estimate database. It writes the three cash rows as
// typed, an Account table of name–value pairs and, with receipts on, a Cheki table. Account holds
// eleven named settings, then eight "StrGridItigo" rows carrying the first eight total cells.
TEST(CashReport, CompanionDataHoldsRowsAccountAndReceipts)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    Databases module(paths);
    CashReportData d = sample(7000);
    d.from = QDate(2024, 3, 1);
    d.yearText = QStringLiteral("Год");
    d.withReceipts = true;
    d.receipts = {{QString(), QStringLiteral("05.03.2024"), QStringLiteral("Цемент"),
                   QStringLiteral("мешок"), QStringLiteral("2"), QStringLiteral("30"),
                   QStringLiteral("60"), QStringLiteral("k")}};
    CashReport::writeCompanionData(module.estimate(), d);
    SqliteDatabase &db = module.estimate().db();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM cash")), QStringLiteral("3"));
    // The cash table keeps the date in a column named data, and keeps material as typed, 2500.5
    // with a point.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT material FROM cash WHERE data='05.03.2024'")),
              QStringLiteral("2500.5"));
    QStringList names;
    QStringList values;
    db.queryEach(QStringLiteral("SELECT name, value FROM Account ORDER BY id"), {},
                 [&](const QStringList &row) {
                     names << row.value(0);
                     values << row.value(1);
                 });
    const QStringList expected = {QStringLiteral("LabelZakaz"),
                                  QStringLiteral("LabelObject"),
                                  QStringLiteral("ComboBoxPodryad"),
                                  QStringLiteral("EditNameWork"),
                                  QStringLiteral("DateBegin"),
                                  QStringLiteral("DateEnd"),
                                  QStringLiteral("ComboBoxMonth"),
                                  QStringLiteral("ComboBoxYear"),
                                  QStringLiteral("EditLastBalance"),
                                  QStringLiteral("EditLastBalance.Visible"),
                                  QStringLiteral("CheckBoxCheki.IsChecked")};
    ASSERT_EQ(names.size(), expected.size() + 8);
    EXPECT_EQ(names.mid(0, expected.size()), expected);
    EXPECT_EQ(names.mid(expected.size()), QStringList(8, QStringLiteral("StrGridItigo")));
    // Value 4 is DateBegin, written as 01.03.2024 from d.from. The balance visibility and the
    // receipts box are both "-1" for this report, which has a balance of 7000 and receipts on.
    EXPECT_EQ(values.at(4), QStringLiteral("01.03.2024"));
    EXPECT_EQ(values.at(9), QStringLiteral("-1"));
    EXPECT_EQ(values.at(10), QStringLiteral("-1"));
    EXPECT_EQ(values.mid(11), d.totals.cells().mid(0, 8));
    // No currency is set, so the receipts table's note carries the rouble sign.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT note FROM Cheki")), QStringLiteral("р."));

    // A second report replaces the first.
    d.withReceipts = false;
    // Writing again clears the previous report rather than adding to it. Account holds 11 + 8 = 19
    // rows once more, and with receipts off the Cheki table is gone.
    CashReport::writeCompanionData(module.estimate(), d);
    SqliteDatabase &again = module.estimate().db();
    EXPECT_EQ(again.scalar(QStringLiteral("SELECT count(*) FROM Account")), QStringLiteral("19"));
    EXPECT_FALSE(again.tableExists(QStringLiteral("Cheki")));
}

} // namespace
