/*
 * Tests for BrigadeView, which builds the brigade's side of an estimate from its rows. A
 * position's brigade price is either its client price times a factor k, rounded to whole units, or
 * a price looked up in the first catalogue. Sums, numbering, totals, income and the editing of
 * price or k are also covered. fillCatalogueBrigadePrices writes missing brigade prices and
 * factors into the catalogue. Numbers are written with a decimal comma, and a point typed by the
 * user is accepted.
 */
#include "core/estimate/BrigadeView.h"
#include "core/TestSupport.h"
#include "core/data/Databases.h"
#include "core/data/SqliteDatabase.h"

using namespace ruvo;

namespace {

// Empty key and table mean a row typed by hand, not taken from a catalogue. Headings and totals
// are told apart only by their names.
EstimateRow row(const char *name, const char *qty, const char *price, const char *key = "",
                const char *table = "")
{
    EstimateRow r;
    r.cell(colNameRabDoc) = QString::fromUtf8(name);
    r.cell(colKolvoDoc) = QString::fromUtf8(qty);
    r.cell(colPriceDoc) = QString::fromUtf8(price);
    r.cell(colidRasDoc) = QString::fromUtf8(key);
    r.cell(colNamePrice) = QString::fromUtf8(table);
    return r;
}

QStringList column(const QList<BrigadeRow> &rows, int c)
{
    QStringList out;
    for (const BrigadeRow &r : rows)
        out << r.cell(c);
    return out;
}

// A single plastering position with its quantity, client price and k, but no brigade price until
// finishEdit or a rebuild computes one.
BrigadeRow priced(const char *qty, const char *clientPrice, const char *k)
{
    BrigadeRow b;
    b.cell(colNameRabBrig) = QStringLiteral("Штукатурка");
    b.cell(colKolvoBrig) = QString::fromUtf8(qty);
    b.cell(colPriceBrigClient) = QString::fromUtf8(clientPrice);
    b.cell(colKoefBrig) = QString::fromUtf8(k);
    return b;
}

TEST(BrigadeView, ByFactorPricesPositionsAndGivesMissingFactorsToTheirRows)
{
    QList<EstimateRow> rows {
        row("РАЗДЕЛ 1. ПОЛЫ", "", ""),    row("Демонтаж", "10", "90"),
        row("Грунтовка", "3", "41"), // default 0,7: 28,7 -> 29
        row("Без цены", "2", ""),         row("        § 1.1. Стены", "1", "5"),
        row("итого по стенам", "1", "5"), row("Итого по разделу 1", "", "1"),
    };
    // Row 1 has its own k of 0,5, so its price is 90·0,5 = 45 and its sum is 10·45 = 450. Row 2
    // takes the default 0,7, so 41·0,7 = 28,7 rounds to 29 and the sum is 3·29 = 87.
    rows[1].brigadeFactor = QStringLiteral("0,5");
    const QList<BrigadeRow> b
        = BrigadeView::build(rows, BrigadeMode::Factor, QStringLiteral("0,7"), nullptr);
    EXPECT_EQ(column(b, colPriceBrig), QStringList({"", "45", "29", "", "", "", ""}));
    EXPECT_EQ(column(b, colSumBrig), QStringList({"", "450", "87", "", "", "", ""}));
    EXPECT_EQ(column(b, colKoefBrig), QStringList({"", "0,5", "0,7", "", "", "", ""}));
    // Headings and totals get no brigade price, but the client price column is copied for every
    // row that has one.
    EXPECT_EQ(column(b, colPriceBrigClient), QStringList({"", "90", "41", "", "5", "5", "1"}));
    // The default k now belongs to its row; the row's own k stays.
    EXPECT_EQ(rows[1].brigadeFactor, QStringLiteral("0,5"));
    EXPECT_EQ(rows[2].brigadeFactor, QStringLiteral("0,7"));
    EXPECT_TRUE(rows[3].brigadeFactor.isEmpty());
}

TEST(BrigadeView, TotalsIncomeAndUnroundedSectionSums)
{
    QList<EstimateRow> rows {
        row("РАЗДЕЛ 1. СТЕНЫ", "", ""),
        row("Штукатурка", "3", "1000"), // 700 each, 2100
        row("Шпаклёвка", "1", "15"), // k 0,5: 7,5 -> 8
        row("Итого по разделу 1", "", ""),
    };
    rows[2].brigadeFactor = QStringLiteral("0,5");
    QList<BrigadeRow> b
        = BrigadeView::build(rows, BrigadeMode::Factor, QStringLiteral("0,7"), nullptr);
    // Row 2 was built as 15·0,5 = 7,5, rounded to 8. The sum typed as 7,5 replaces the rounded 8
    // and is summed as typed.
    b[2].cell(colSumBrig) = QStringLiteral("7,5"); // a sum typed unrounded stays unrounded
    // The works sum is 2100 + 7,5 = 2107,5. The 3015 matches the client sum 3·1000 + 15, and the
    // income checked below is 3015 − 2107,5 = 907,50.
    const BrigadeTotals t = BrigadeView::computeTotals(b, TotalsInput(), 3015);
    EXPECT_DOUBLE_EQ(t.totals.worksSum, 2107.5);
    EXPECT_EQ(b[3].sum(), QStringLiteral("2107,5"));
    EXPECT_EQ(column(b, colNumBrig), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(BrigadeView::incomeText(t, false), QStringLiteral("Доход: 907,50"));
    EXPECT_EQ(BrigadeView::incomeText(t, true), QStringLiteral("Доход:  907,50"));
    // The thousands are separated by a no-break space, U+00A0.
    EXPECT_EQ(t.totals.totalText, QStringLiteral("2\u00A0107,50"));
}

TEST(BrigadeView, EditingPriceOrFactor)
{
    struct Case
    {
        const char *what;
        int column;
        const char *typed;
        const char *k, *price, *sum;
    };
    // Price 666 on a client price of 1000 gives 0,666, kept as 0,67, so the price becomes
    // 0,67·1000 = 670 and the sum 3·670 = 2010.
    const Case cases[] = {
        // The ratio is kept to two decimals and the price follows from it.
        {"price 666", colPriceBrig, "666", "0,67", "670", "2010"},
        {"k with a point", colKoefBrig, "0.5", "0,5", "500", "1500"},
        {"price with a point", colPriceBrig, "750.0", "0,75", "750", "2250"},
    };
    for (const Case &c : cases) {
        BrigadeRow b = priced("3", "1000", "0,7");
        const Outcome r = BrigadeView::finishEdit(b, c.column, QString::fromUtf8(c.typed));
        EXPECT_TRUE(r.succeeded()) << c.what;
        EXPECT_EQ(b.factor(), QString::fromUtf8(c.k)) << c.what;
        EXPECT_EQ(b.price(), QString::fromUtf8(c.price)) << c.what;
        EXPECT_EQ(b.sum(), QString::fromUtf8(c.sum)) << c.what;
    }
}

TEST(BrigadeView, ZeroClientPriceGivesNoFactorAndBadFactorsReadAsNone)
{
    BrigadeRow b = priced("3", "0", "0,7");
    const BrigadeRow before = b;
    // With a client price of 0 no k can be derived. The edit fails and the row compares equal to
    // its copy, so nothing was half-written.
    EXPECT_TRUE(BrigadeView::finishEdit(b, colPriceBrig, QStringLiteral("500")).isFailed());
    EXPECT_EQ(b, before);

    for (const char *bad : {"inf", "-inf", "nan", "бесконечность", ""})
        EXPECT_TRUE(BrigadeView::validFactor(QString::fromUtf8(bad)).isEmpty()) << bad;
    EXPECT_EQ(BrigadeView::validFactor(QStringLiteral("0,67")), QStringLiteral("0,67"));

    // A k that is no number is replaced by the default at the next rebuild.
    QList<EstimateRow> rows {row("Штукатурка", "1", "100")};
    // An "inf" k reads as no factor, so the rebuild prices with the default 0,7 (100·0,7 = 70) and
    // writes 0,7 back into the row.
    rows[0].brigadeFactor = QStringLiteral("inf");
    const QList<BrigadeRow> built
        = BrigadeView::build(rows, BrigadeMode::Factor, QStringLiteral("0,7"), nullptr);
    EXPECT_EQ(built[0].price(), QStringLiteral("70"));
    EXPECT_EQ(rows[0].brigadeFactor, QStringLiteral("0,7"));
}

TEST(BrigadeView, OnlyHeadingsAndTotalsAreReadOnlyPositions)
{
    // On a position only the sum is never editable. Renaming the row to an "Итого" total makes the
    // price read-only too, and finishEdit then refuses.
    BrigadeRow b = priced("1", "1", "1");
    EXPECT_TRUE(b.isEditable(colPriceBrig));
    EXPECT_TRUE(b.isEditable(colKoefBrig));
    EXPECT_FALSE(b.isEditable(colSumBrig));
    b.cell(colNameRabBrig) = QStringLiteral("Итого по § 1.1");
    EXPECT_FALSE(b.isEditable(colPriceBrig));
    EXPECT_TRUE(BrigadeView::finishEdit(b, colPriceBrig, QStringLiteral("5")).isFailed());
}

// The first catalogue's rates with brigade prices; keys restart at 1 in the second.
struct Catalogue
{
    // Members are built in order: the folder, then the paths on it, then the module in the
    // constructor after ensureFolders.
    test::TempFolder dir;
    WorkPaths paths {dir.path()};
    std::unique_ptr<Databases> module;

    Catalogue()
    {
        paths.ensureFolders();
        module = std::make_unique<Databases>(paths);
    }
    SqliteDatabase &db() { return module->catalogue().db(); }
    // Every inserted rate has the name 'r'. The other columns are bound as text, so empty
    // arguments store empty strings, not NULL.
    void add(const char *edizm, const char *rub, const char *rec, const char *link,
             const char *koef)
    {
        db().exec(QStringLiteral("INSERT INTO price1 (nameras, edizm, rub, rec, link, koef) "
                                 "VALUES ('r', ?, ?, ?, ?, ?)"),
                  {QString::fromUtf8(edizm), QString::fromUtf8(rub), QString::fromUtf8(rec),
                   QString::fromUtf8(link), QString::fromUtf8(koef)});
    }
    // The column name is pasted into the SQL text, which is acceptable only because the test
    // passes fixed names.
    QStringList column(const char *name)
    {
        QStringList out;
        for (const QStringList &r :
             db().query(
                     QStringLiteral("SELECT %1 FROM price1 ORDER BY id").arg(QLatin1String(name)))
                 .rows)
            out << r.value(0);
        return out;
    }
};

TEST(BrigadeView, ByCatalogueLooksUpOnlyRatesOfTheFirstCatalogue)
{
    Catalogue c;
    // The three rates get ids 1, 2 and 3. Only id 2 has rec 1 and a brigade price, so only the row
    // keyed 1 from resurs1 finds one.
    c.add("м2", "100", "", "11", ""); // typed by hand: no key
    c.add("м2", "100", "1", "1 200.50-1 500", "");
    c.add("м2", "100", "2", "", "");
    const BrigadeCatalogue prices = BrigadeCatalogue::read(c.db());

    QList<EstimateRow> rows {
        row("Своя", "2", "100", "", "resurs1"),
        row("Первая", "2", "100", "1", "resurs1"),
        row("Из второго каталога", "2", "100", "1", "resurs2"),
        row("Без цены для бригады", "2", "100", "2", "resurs1"),
        row("Неизвестная", "2", "100", "77", "resurs1"),
    };
    const QList<BrigadeRow> b
        = BrigadeView::build(rows, BrigadeMode::Catalogue, QStringLiteral("0,7"), &prices);
    // The range "1 200.50-1 500" gives its lower bound, 1200,50, and 2·1200,50 = 2401. A key from
    // resurs2, an empty link or an unknown key give nothing.
    EXPECT_EQ(column(b, colPriceBrig), QStringList({"", "1200,50", "", "", ""}));
    EXPECT_EQ(column(b, colSumBrig), QStringList({"", "2401", "", "", ""}));
}

TEST(BrigadeView, FillingCatalogueBrigadePrices)
{
    Catalogue c;
    c.add("м2", "1 234.5", "a", "", ""); // 864,15 -> 864
    c.add("м2", "150-200", "b", "", ""); // 105
    c.add("м2", "5", "", "", "0,5"); // 2,5 -> 3: halves away from zero; keyed by id
    c.add("м2", "100", "d", "55", "0,9"); // both kept
    c.add("ПВ", "100", "e", "", ""); // a sub-kind unit: skipped
    c.add("м2", "", "f", "", ""); // no price: skipped
    // Three rates get a price: 1234,5·0,7 = 864,15 → 864, and 150·0,7 = 105 from the range's lower
    // bound. The third is 5·0,5 = 2,5 → 3, using its own k. Rows that already have a link, use a
    // sub-kind unit or have no price are left alone.
    EXPECT_EQ(fillCatalogueBrigadePrices(c.db(), QStringLiteral("rub"), QStringLiteral("0,7")), 3);
    EXPECT_EQ(c.column("link"), QStringList({"864", "105", "3", "55", "", ""}));
    // The default k is written only where a price was filled and no k existed. The row with both
    // values keeps 0,9.
    EXPECT_EQ(c.column("koef"), QStringList({"0,7", "0,7", "0,5", "0,9", "", ""}));
    // A second run finds nothing missing, even with another default.
    EXPECT_EQ(fillCatalogueBrigadePrices(c.db(), QStringLiteral("rub"), QStringLiteral("0,5")), 0);
    EXPECT_EQ(c.column("link"), QStringList({"864", "105", "3", "55", "", ""}));
    // A column name that is not a plain identifier throws Error instead of reaching the SQL text.
    EXPECT_THROW(fillCatalogueBrigadePrices(c.db(), QStringLiteral("rub; DROP TABLE price1"),
                                            QStringLiteral("0,7")),
                 Error);
}

} // namespace
