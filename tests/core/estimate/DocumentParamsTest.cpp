/*
 * Checks how document parameters become ordered name/value rows and come back, either by position
 * through readRows or by key through readKeyedRows. It also checks how amounts are written as
 * text, and what a new document keeps and clears. The DocumentRules checks cover the lifting and
 * purchasing sums, rounded to kopecks, and the tidying of object addresses. The DocumentNameWorks
 * checks cover loading, adding to and saving the list of work names, including a file written in a
 * single-byte legacy encoding with CRLF line ends.
 */
#include "core/estimate/DocumentParams.h"
#include "core/TestSupport.h"
#include "core/estimate/DocumentNameWorks.h"

#include <QFile>

using namespace ruvo;

namespace {

TEST(DocumentParams, RowsInFileOrder)
{
    // rows() yields 48 pairs whatever is set. The picked positions show the formats: position 0
    // holds the date as dd.MM.yyyy, position 1 holds Act as "1", income at 17 has a comma and two
    // decimals, floors at 32 are a plain integer, and true flags are written as "-1".
    DocumentParams p;
    p.date = QDate(2018, 3, 5);
    p.kind = DocumentKind::Act;
    p.liftFloors = 5;
    p.income = 1234.5;
    p.balanceOn = true;
    p.amountWords = QStringLiteral("Сто рублей");
    const auto rows = p.rows();
    ASSERT_EQ(rows.size(), 48);
    EXPECT_EQ(rows.at(0), std::make_pair(QStringLiteral("DateEdit"), QStringLiteral("05.03.2018")));
    EXPECT_EQ(rows.at(1).second, QStringLiteral("1"));
    EXPECT_EQ(rows.at(17),
              std::make_pair(QStringLiteral("Form2.EditPrihod"), QStringLiteral("1234,50")));
    EXPECT_EQ(rows.at(26).second, QStringLiteral("-1"));
    EXPECT_EQ(rows.at(32).second, QStringLiteral("5"));
    EXPECT_EQ(rows.at(38).first, QStringLiteral("Form2.CheckBoxKomVse"));
    EXPECT_EQ(rows.at(41),
              std::make_pair(QStringLiteral("Label5"), QStringLiteral("Основная зарплата")));
    EXPECT_EQ(rows.at(46),
              std::make_pair(QStringLiteral("SummaWord"), QStringLiteral("Сто рублей")));
    EXPECT_EQ(rows.at(47),
              std::make_pair(QStringLiteral("Form2.CheckBoxSummaWord"), QStringLiteral("-1")));

    // Whatever the names, the values are read by position.
    QStringList values;
    for (const auto &r : rows)
        values << r.second;
    // readRows reports 39 values read, so only the first 39 positions are read by position.
    // amountWords sits at position 46, outside those, so it is copied across before the whole
    // objects are compared.
    DocumentParams back;
    EXPECT_EQ(back.readRows(values), 39);
    back.amountWords = p.amountWords;
    EXPECT_EQ(back, p);
}

// The words option follows the export rows, so it is found by its key; a file
// written before it existed shows the words.
TEST(DocumentParams, TotalInWordsIsReadByItsKey)
{
    // totalInWords is written under the key Form2.CheckBoxSummaWord at the last position. Setting
    // it to false, against the default the last check falls back to, makes a true result
    // impossible to mistake for a read.
    DocumentParams p;
    p.totalInWords = false;
    QList<std::pair<QString, QString>> rows = p.rows();
    DocumentParams back;
    back.readKeyedRows(rows);
    EXPECT_FALSE(back.totalInWords);

    // Moved behind an extra row, it is still found.
    rows.insert(40, {QStringLiteral("Лишняя"), QStringLiteral("0")});
    // It is reset to true, so the false that follows can only come from the moved row.
    back.totalInWords = true;
    back.readKeyedRows(rows);
    EXPECT_FALSE(back.totalInWords);

    // Without the last row the key is absent, as in an older file, and the flag reads as true.
    back.readKeyedRows(rows.mid(0, 47));
    EXPECT_TRUE(back.totalInWords);
}

TEST(DocumentParams, AmountsAreWrittenAsTheParametersWindowShowsThem)
{
    // Amounts are written with a comma and two decimals and no thousands separator: 123456789.12
    // becomes "123456789,12" and 2.5 becomes "2,50". Floors are a plain integer, and an untouched
    // amount is "0,00"; readRows parses the comma form back to the same doubles.
    DocumentParams p;
    p.purchasingAmount = 123456789.12;
    p.receipts = 0.1;
    p.liftQuantity = 2.5;
    p.liftFloors = 9;
    QMap<QString, QString> written;
    QStringList values;
    for (const auto &r : p.rows()) {
        written.insert(r.first, r.second);
        values << r.second;
    }
    EXPECT_EQ(written.value("Form2.EditZakupka"), QStringLiteral("123456789,12"));
    EXPECT_EQ(written.value("Form2.EditCheki"), QStringLiteral("0,10"));
    EXPECT_EQ(written.value("Form2.EditPodTonn"), QStringLiteral("2,50"));
    EXPECT_EQ(written.value("Form2.EditPodEtazh"), QStringLiteral("9"));
    EXPECT_EQ(written.value("Form2.EditAvans"), QStringLiteral("0,00"));
    DocumentParams back;
    back.readRows(values);
    EXPECT_DOUBLE_EQ(back.purchasingAmount, 123456789.12);
    EXPECT_DOUBLE_EQ(back.receipts, 0.1);
}

TEST(DocumentParams, NewDocumentClearsAmountsButKeepsParties)
{
    // clearForNewDocument keeps the customer and the currency. It zeroes the advance, sets the
    // number to "1", empties the prefix and the general comment and turns its flag off, and takes
    // the date it is given.
    DocumentParams p;
    p.customer = QStringLiteral("Иванов");
    p.currency = 2;
    p.advance = 100;
    p.number = QStringLiteral("7");
    p.numberPrefix = QStringLiteral("x");
    p.generalCommentOn = true;
    p.generalComment = QStringLiteral("к");
    p.clearForNewDocument(QDate(2020, 1, 2));
    EXPECT_EQ(p.customer, QStringLiteral("Иванов"));
    EXPECT_EQ(p.currency, 2);
    EXPECT_EQ(p.advance, 0);
    EXPECT_EQ(p.number, QStringLiteral("1"));
    EXPECT_TRUE(p.numberPrefix.isEmpty() && p.generalComment.isEmpty() && !p.generalCommentOn);
    EXPECT_EQ(p.date, QDate(2020, 1, 2));
}

TEST(DocumentRules, LiftingAndPurchasing)
{
    // lifting returns the product of its first three arguments, 2 × 300 × 5 = 3000, and returns
    // its fourth argument when the third is zero. purchasing takes a percentage, 5 % of 10000 =
    // 500, and returns its last argument when the flag is false or the base is zero. The last two
    // lines show half-up rounding to kopecks: 1.25 × 10.01 × 3 = 37.5375 becomes 37.54, and 7 % of
    // 2000.25 = 140.0175 becomes 140.02.
    EXPECT_EQ(DocumentRules::lifting(2, 300, 5, 7), 3000);
    EXPECT_EQ(DocumentRules::lifting(2, 300, 0, 7), 7);
    EXPECT_EQ(DocumentRules::purchasing(10000, 5, true, 1), 500);
    EXPECT_EQ(DocumentRules::purchasing(10000, 5, false, 1), 1);
    EXPECT_EQ(DocumentRules::purchasing(0, 5, true, 1), 1);
    // Computed amounts are kopecks: what the window shows is what counts.
    EXPECT_EQ(DocumentRules::lifting(1.25, 10.01, 3, 0), 37.54); // 37,5375
    EXPECT_EQ(DocumentRules::purchasing(2000.25, 7, true, 0), 140.02); // 140,0175
}

TEST(DocumentRules, ObjectTextTidyUp)
{
    // A leading "Ул." becomes "ул. " with a space added and the next word capitalised, and the
    // same happens after a comma. Text already tidy, a word that only contains "ул." inside it,
    // and a bare "ул." with nothing after it stay as they are.
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"Ул.садовая 5", "ул. Садовая 5"},
        {"ул. Садовая", "ул. Садовая"},
        {"г. Ульяновск, Ул.ленина", "г. Ульяновск, ул. Ленина"},
        {"Ульяновск", "Ульяновск"},
        {"Гул.ка", "Гул.ка"},
        {"пос. Мирный, ул.мира 3", "пос. Мирный, ул. Мира 3"},
        {"ул.", "ул."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DocumentRules::tidyObjectText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
}

TEST(DocumentNameWorks, ListOfAnOlderInstallationInCp1251IsRead)
{
    // The file is written as raw bytes, so load must do its own decoding and strip the CR before
    // each LF for the names to compare equal.
    test::TempFolder dir;
    const QString path = dir.file("namework.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // "Ремонт кухни", "Отделка ёмкостей" in CP1251, CRLF line ends.
    f.write(QByteArray::fromHex("d0e5eceeedf220eaf3f5ede80d0a"
                                "cef2e4e5ebeae020b8eceaeef1f2e5e90d0a"));
    f.close();
    EXPECT_EQ(DocumentNameWorks::load(path),
              QStringList({QStringLiteral("Ремонт кухни"), QStringLiteral("Отделка ёмкостей")}));
}

TEST(DocumentNameWorks, ListFileRoundTrip)
{
    // A missing file loads as an empty list. add rejects an exact duplicate and an empty name but
    // accepts a name differing only in case, so its comparison is case-sensitive. Saving into a
    // folder that does not exist fails and fills the error text.
    test::TempFolder dir;
    const QString path = dir.file("namework.txt");
    EXPECT_TRUE(DocumentNameWorks::load(path).isEmpty());
    QStringList list;
    EXPECT_TRUE(DocumentNameWorks::add(list, QStringLiteral("Ремонт кухни")));
    EXPECT_FALSE(DocumentNameWorks::add(list, QStringLiteral("Ремонт кухни")));
    EXPECT_FALSE(DocumentNameWorks::add(list, QString()));
    EXPECT_TRUE(DocumentNameWorks::add(list, QStringLiteral("ремонт кухни")));
    ASSERT_TRUE(DocumentNameWorks::save(path, list));
    EXPECT_EQ(DocumentNameWorks::load(path), list);
    QString error;
    EXPECT_FALSE(DocumentNameWorks::save(dir.file("нет/namework.txt"), list, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
