// Random estimates with kopecks, discounts, overheads and VAT: every money
// line each document prints adds up to the kopeck, and the total in words is
// the printed total.

#include "RequiredTools.h"
#include "core/TestSupport.h"
#include "core/estimate/CostBreakdown.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/ExportExcel.h"
#include "core/output/ExportFixtures.h"
#include "core/output/Invoice.h"
#include "core/output/InvoiceTemplate.h"
#include "office/CellRef.h"
#include "office/Workbook.h"
#include "office/XlsxWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <random>

using namespace ruvo;
using namespace ruvo::test;
using enum Coefficient::Target;
using enum Coefficient::Direction;
using enum Coefficient::VatMode;

namespace {

// A decimal text with up to `decimals` places, as a user types it.
QString randomAmount(std::mt19937 &rng, int low, int high, int decimals)
{
    // The whole part is uniform in low to high, and the fraction has exactly `decimals` digits.
    // With decimals 2, scale is 100, the fraction is drawn from 0 to 99 and zero-padded, so a draw
    // of 37 and 5 gives "37,05".
    std::uniform_int_distribution<int> whole(low, high);
    int scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    std::uniform_int_distribution<int> fraction(0, scale - 1);
    QString text = QString::number(whole(rng));
    // With decimals 0 no comma is added and the text is a bare integer. The factor coefficients
    // below rely on this to glue single digits.
    if (decimals > 0)
        text += u',' + QStringLiteral("%1").arg(fraction(rng), decimals, 10, QLatin1Char('0'));
    return text;
}

bool chance(std::mt19937 &rng, int percent)
{
    // Draws from 1 to 100, so percent 0 is never true and 100 always is. Every call consumes one
    // draw, so the order of calls decides what each seed produces.
    return std::uniform_int_distribution<int>(1, 100)(rng) <= percent;
}

// One estimate of the seed: positions with fractional quantities and prices,
// materials with kopecks, some of the work, materials and total steps, the
// parameters' amounts, overheads and VAT in either mode.
ExportDocument randomEstimate(unsigned seed)
{
    // A fixed seed reproduces the same estimate on a given standard library, so the seed in a
    // failure trace can be rerun alone.
    std::mt19937 rng(seed);
    ExportDocument d = sampleDocument();
    // Only the rows of the sample are dropped; its other fields stay as the base of every
    // estimate.
    d.rows.clear();
    const int sections = std::uniform_int_distribution<int>(1, 3)(rng);
    for (int s = 1; s <= sections; ++s) {
        // Each section is a heading, one to four priced positions coded "s-p" with two-place
        // quantity and price, then its section total.
        d.rows << sectionHeading(s, QStringLiteral("Раздел %1").arg(s));
        const int positions = std::uniform_int_distribution<int>(1, 4)(rng);
        for (int p = 1; p <= positions; ++p)
            d.rows << pricedPosition(
                QStringLiteral("%1-%2").arg(s).arg(p), QStringLiteral("Работа %1.%2").arg(s).arg(p),
                QStringLiteral("м2"), randomAmount(rng, 1, 90, 2), randomAmount(rng, 50, 2500, 2));
        d.rows << sectionTotal(s);
    }
    // Zero to four materials with three-place quantities and two-place prices. Each has its last
    // flag set in about 15 percent of cases.
    const int materials = std::uniform_int_distribution<int>(0, 4)(rng);
    for (int m = 1; m <= materials; ++m)
        d.materials << material(QStringLiteral("Материал %1").arg(m), randomAmount(rng, 1, 40, 3),
                                randomAmount(rng, 10, 3000, 2), chance(rng, 15));
    if (chance(rng, 50))
        d.koef << percent(Works, Increase, QStringLiteral("Сложность"),
                          randomAmount(rng, 1, 30, 1));
    if (chance(rng, 30))
        d.koef << factor(Works, Increase, QStringLiteral("Срочность"),
                         QStringLiteral("1,") + randomAmount(rng, 1, 9, 0)
                             + randomAmount(rng, 1, 9, 0));
    if (chance(rng, 70))
        d.koef << percent(Works, Discount, QStringLiteral("Скидка на работы"),
                          randomAmount(rng, 1, 15, 1));
    if (chance(rng, 30))
        d.koef << factor(Works, Discount, QStringLiteral("Скидка"),
                         QStringLiteral("1,0") + randomAmount(rng, 1, 9, 0));
    if (chance(rng, 50))
        d.koef << percent(Materials, Increase, QStringLiteral("Наценка"),
                          randomAmount(rng, 1, 25, 1));
    if (chance(rng, 50))
        d.koef << percent(Materials, Discount, QStringLiteral("Скидка на материалы"),
                          randomAmount(rng, 1, 10, 1));
    if (chance(rng, 40))
        d.koef << percent(Total, Discount, QStringLiteral("Скидка постоянному клиенту"),
                          randomAmount(rng, 1, 9, 1));
    if (chance(rng, 30))
        d.koef << percent(Total, Increase, QStringLiteral("Зимнее удорожание"),
                          randomAmount(rng, 1, 9, 1));
    if (chance(rng, 70))
        d.koef << overheads(randomAmount(rng, 5, 25, 1));
    if (chance(rng, 80))
        d.koef << vat(QStringLiteral("20"), chance(rng, 50) ? AddedOnTop : Included);
    if (chance(rng, 40))
        d.amounts.advance = parseNumber(randomAmount(rng, 100, 5000, 2));
    if (chance(rng, 30))
        d.amounts.lifting = parseNumber(randomAmount(rng, 100, 3000, 2));
    if (chance(rng, 30))
        d.amounts.purchase = parseNumber(randomAmount(rng, 100, 3000, 3));
    // Income, wages and receipts are set together with deductBalance, never one of them alone.
    if (chance(rng, 25)) {
        d.amounts.income = parseNumber(randomAmount(rng, 1000, 9000, 2));
        d.amounts.wages = parseNumber(randomAmount(rng, 100, 900, 3));
        d.amounts.receipts = parseNumber(randomAmount(rng, 100, 900, 2));
        d.amounts.deductBalance = true;
    }
    return d;
}

struct DocumentCase
{
    const char *name;
    DocumentKind kind;
    int templateIndex;
};

// Five layouts: the estimate kind under templates 0, 1 and 2, and the act and KS-2 under template
// 0. grandTotalCell finds the total by these pairs.
const DocumentCase kDocuments[] = {
    {"estimate", DocumentKind::Estimate, 0},
    {"act", DocumentKind::Act, 0},
    {"KS-2", DocumentKind::Ks2Act, 0},
    {"commercial offer", DocumentKind::Estimate, 1},
    {"local estimate", DocumentKind::Estimate, 2},
};

// The figure a money cell shows ("# ##0,00"), in kopecks.
qint64 shown(const office::Worksheet &s, const QString &a1)
{
    // Reads the number the loaded file carries for the cell, not a fresh calculation, and converts
    // it to kopecks.
    return kopecks(s.value(a1).toDouble());
}

// Every line of the chain is written as its base and its amount, so that
// what the sheet shows can be read back without knowing its layout:
// "base ± amount" gives the running total, "base * v%" the amount.
void expectEveryLineAddsUp(const office::Worksheet &s, int *checked)
{
    // Matches "=B5+C5" or "=B5-C5", optionally wrapped in ОКРУГЛ(...;2). Capture 1 is the base
    // cell, 2 the sign and 3 the amount cell.
    static const QRegularExpression sum(
        QStringLiteral("^=(?:ОКРУГЛ\\()?([A-Z]+[0-9]+)([-+])([A-Z]+[0-9]+)(?:;2\\))?$"));
    // Matches a base cell times a percent, such as "=I7*12,5%", optionally rounded. Capture 2 is
    // the rate with an optional comma fraction.
    static const QRegularExpression share(
        QStringLiteral("^=(?:ОКРУГЛ\\()?([A-Z]+[0-9]+)\\*([0-9]+(?:,[0-9]+)?)%(?:;2\\))?$"));
    for (int r = 1; r <= s.lastRow(); ++r) {
        for (int c = 1; c <= s.lastColumn(); ++c) {
            const QString f = s.formula(r, c);
            if (f.isEmpty())
                continue;
            const QString cell = office::CellRef {r, c}.name();
            // Kopecks on both sides: a base of 1000,00 plus an amount of 125,00 must show exactly
            // 1125,00 in the formula's own cell.
            if (const auto m = sum.match(f); m.hasMatch()) {
                const qint64 base = shown(s, m.captured(1));
                const qint64 amount = shown(s, m.captured(3));
                const qint64 result = shown(s, cell);
                EXPECT_EQ(m.captured(2) == u"+" ? base + amount : base - amount, result)
                    << cell.toStdString() << " " << f.toStdString();
                // The count lets the test tell that some lines were matched at all.
                ++*checked;
            } else if (const auto m = share.match(f); m.hasMatch()) {
                // The base goes back to rubles from its shown kopecks, so the rate applies to the
                // printed figure. For example, 1234,56 at 12,5 percent gives 154,32, which must
                // equal the cell's kopecks.
                const double base = double(shown(s, m.captured(1))) / 100;
                const double rate = parseNumber(m.captured(2));
                EXPECT_EQ(kopecks(base * rate / 100), shown(s, cell))
                    << cell.toStdString() << " " << f.toStdString();
                ++*checked;
            }
        }
    }
}

// The detail panel: each line with an amount moves the sum before it by that
// amount (VAT included in the price leaves it), and the last sum is the total.
void expectTheBreakdownAddsUp(const ExportDocument &d, const TotalsResult &totals)
{
    const QList<CostBreakdownLine> lines
        = costBreakdown(totals.worksSum, d.koef, d.amounts, d.kind, d.materialLines());
    const auto cents = [](const QString &text) {
        return kopecks(parseNumber(text));
    };
    qint64 previous = 0;
    QString last;
    for (const CostBreakdownLine &l : lines) {
        // The materials line starts the running sum over from its own value instead of carrying on
        // from the works.
        if (l.title == QStringLiteral("Стоимость материалов"))
            previous = cents(l.value);
        // Lines without a sum neither count nor move the running sum.
        if (l.sum.isEmpty())
            continue;
        if (!l.value.isEmpty()) {
            const qint64 v = cents(l.value), after = cents(l.sum);
            const bool included = totals.vatIncluded && l.title.contains(QStringLiteral("НДС"));
            // The line's sign is not known here, so either direction passes. A previous sum of
            // 10000 kopecks with v of 1200 must give 11200 or 8800.
            EXPECT_TRUE(included ? after == previous
                                 : (previous + v == after || previous - v == after))
                << l.title.toStdString() << ": " << previous << " and " << v << " give " << after;
        }
        // A line with a sum but no value, such as a subtotal, still resets the running sum to what
        // it prints.
        previous = cents(l.sum);
        last = l.sum;
    }
    // The last printed sum must be the totals text exactly, character for character.
    EXPECT_EQ(last, totals.totalText);
}

// The grand total cell of each layout.
QString grandTotalCell(const office::Worksheet &s, const DocumentCase &c)
{
    // Finds the first row whose trimmed text equals the label exactly, or 0 when there is none.
    const auto rowOf = [&s](int column, const QString &text) {
        for (int r = 1; r <= s.lastRow(); ++r) {
            if (s.text(r, column).trimmed() == text)
                return r;
        }
        return 0;
    };
    // KS-2 is checked before the template index: its total is in AD, on the row labelled in column
    // F.
    if (c.kind == DocumentKind::Ks2Act)
        return QStringLiteral("AD%1").arg(rowOf(6, QStringLiteral("ВСЕГО")));
    switch (c.templateIndex) {
    case 1:
        return QStringLiteral("G%1").arg(rowOf(1, QStringLiteral("ВСЕГО:")));
    case 2:
        return QStringLiteral("F%1").arg(rowOf(1, QStringLiteral("ВСЕГО ПО СМЕТЕ")));
    default:
        return QStringLiteral("I%1").arg(rowOf(2, QStringLiteral("ВСЕГО")));
    }
}

bool sheetHasText(const office::Worksheet &s, const QString &text)
{
    for (int r = 1; r <= s.lastRow(); ++r) {
        for (int c = 1; c <= s.lastColumn(); ++c) {
            // A substring search, so the words may sit inside a longer caption.
            if (s.text(r, c).contains(text))
                return true;
        }
    }
    return false;
}

class MoneyChain : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Writes the template files into the Sh subfolder before each test, because run takes its
        // template from there.
        sh = dir.file(QStringLiteral("Sh"));
        DocumentTemplates::writeMissingTemplates(sh);
    }

    TempFolder dir;
    QString sh;
};

TEST_F(MoneyChain, EveryPrintedLineAddsUpToTheKopeck)
{
    int checked = 0;
    // Forty seeds over five layouts make 200 exports, each estimate drawn once per seed.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const ExportDocument estimate = randomEstimate(seed);
        for (const DocumentCase &c : kDocuments) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " / " + c.name);
            // Each layout works on a copy, so setting kind and template does not carry over to the
            // next case.
            ExportDocument d = estimate;
            d.kind = c.kind;
            d.templateKind = DocumentTemplate(c.templateIndex);
            const ExportResult r
                = ExportExcel::run(d, {sh, dir.file(QStringLiteral("Sm")), {}, {}});
            ASSERT_TRUE(r.ok()) << r.message.toStdString() << " " << r.details.toStdString();
            office::Workbook book;
            // The checks read the reloaded output file, so they see what was saved rather than the
            // exporter's state.
            book.load(r.outputPath);
            const office::Worksheet &s = *book.sheet(0);

            expectEveryLineAddsUp(s, &checked);
            expectTheBreakdownAddsUp(d, r.totals);

            // One total: the window's text, the printed grand total, the words.
            const qint64 total = kopecks(r.totals.total);
            // The window's text must be the total rounded to kopecks and printed with two places.
            EXPECT_EQ(r.totals.totalText, format2n(double(total) / 100));
            EXPECT_EQ(shown(s, grandTotalCell(s, c)), total);
            // The cell must hold the total's exact double, not only the same kopecks.
            EXPECT_EQ(s.value(grandTotalCell(s, c)).toDouble(), r.totals.total);
            // The words come from the total rounded to kopecks, so they agree with the printed
            // figure.
            EXPECT_EQ(r.totals.words,
                      AmountInWords::amountInWords(double(total) / 100, AmountInWords::Ruble));
            EXPECT_TRUE(sheetHasText(s, r.totals.words)) << r.totals.words.toStdString();
        }
    }
    // The lines were found at all: the reading of the sheets is not idle.
    EXPECT_GT(checked, 0);
}

// Files written without cached values: LibreOffice computes every formula
// itself and shows, in every cell, the kopecks the written file carries.
TEST_F(MoneyChain, LibreOfficeRecalculatesToTheCachedFigures)
{
    // Needs the LibreOffice tool, checked through RUVO_REQUIRE_TOOL before any file is written.
    RUVO_REQUIRE_TOOL(Tool::LibreOffice);
    QTemporaryDir bare;
    QStringList inputs;
    // One entry per written file: its trace name, and each numeric formula cell's A1 name with its
    // value in kopecks.
    struct Written
    {
        std::string name;
        QHash<QString, qint64> cached; // every formula cell with a number
    };
    QList<Written> written;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        const ExportDocument estimate = randomEstimate(seed);
        for (const DocumentCase &c : kDocuments) {
            ExportDocument d = estimate;
            d.kind = c.kind;
            d.templateKind = DocumentTemplate(c.templateIndex);
            TotalsResult totals;
            MaterialsTotals materials;
            // recalculate fills the totals that fill needs, so it must run first. The template is
            // loaded and filled, then written directly with XlsxWriter instead of through run.
            ExportExcel::recalculate(d, &totals, &materials);
            office::Workbook book;
            book.load(ExportExcel::templatePath(d, sh));
            ExportExcel::fill(book, d, totals, materials);
            const QString path = bare.filePath(QStringLiteral("doc%1.xlsx").arg(inputs.size()));
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The bytes are written before book.recalculate, so the in-memory figures computed
            // next serve only as the expected values.
            f.write(office::XlsxWriter::write(book));
            f.close();
            // inputs and written grow together, one entry per file, and the reading loop matches
            // them by index.
            inputs << path;
            // recalculate must return an empty result before its figures are trusted as
            // expectations.
            ASSERT_TRUE(book.recalculate().isEmpty());
            Written w {"seed " + std::to_string(seed) + " / " + c.name, {}};
            const office::Worksheet &s = *book.sheet(0);
            for (int r = 1; r <= s.lastRow(); ++r) {
                for (int col = 1; col <= s.lastColumn(); ++col) {
                    const QVariant v = s.value(r, col);
                    // Only formula cells with a double value are kept; text formulas and plain
                    // values are skipped.
                    if (!s.formula(r, col).isEmpty() && v.typeId() == QMetaType::Double)
                        w.cached.insert(office::CellRef {r, col}.name(), kopecks(v.toDouble()));
                }
            }
            ASSERT_FALSE(w.cached.isEmpty());
            written << w;
        }
    }
    QTemporaryDir profile;
    QTemporaryDir out;
    QProcess p;
    // One LibreOffice process converts every file. A fresh profile in a temporary folder keeps any
    // existing user profile out of the run, and the converted files keep their names in `out`.
    p.start(toolPath(Tool::LibreOffice),
            QStringList {QStringLiteral("-env:UserInstallation=")
                             + QUrl::fromLocalFile(profile.path()).toString(),
                         QStringLiteral("--headless"), QStringLiteral("--norestore"),
                         QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                         QStringLiteral("--outdir"), out.path()}
                + inputs);
    // The wait allows up to 900000 ms. The exit code is not checked, so a missing output shows up
    // only when it is loaded.
    ASSERT_TRUE(p.waitForFinished(900000));
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(written.at(i).name);
        office::Workbook book;
        book.load(QDir(out.path()).filePath(QFileInfo(inputs.at(i)).fileName()));
        const office::Worksheet &s = *book.sheet(0);
        for (auto it = written.at(i).cached.cbegin(); it != written.at(i).cached.cend(); ++it)
            EXPECT_EQ(kopecks(s.value(it.key()).toDouble()), it.value()) << it.key().toStdString();
    }
}

// The invoice for an estimate's total: the amount is that total, and the
// printed subtotal, VAT and amount due add up, in words as in figures.
TEST_F(MoneyChain, TheInvoiceOfAnEstimateAddsUp)
{
    using namespace InvoiceTemplate::Cell;
    // Totals come from recalculate alone, without an export, once per seed.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const ExportDocument estimate = randomEstimate(seed);
        TotalsResult totals;
        MaterialsTotals materials;
        ExportExcel::recalculate(estimate, &totals, &materials);
        // Three runs per seed: VAT off once, then VAT added and VAT included at 20 percent.
        for (const bool on : {false, true})
            for (const InvoiceVatMode mode : {InvoiceVatMode::Added, InvoiceVatMode::Included}) {
                if (!on && mode == InvoiceVatMode::Included)
                    continue;
                SCOPED_TRACE("seed " + std::to_string(seed) + (on ? " VAT " : " no VAT ")
                             + (mode == InvoiceVatMode::Added ? "added" : "included"));
                InvoiceData d;
                d.number = QStringLiteral("3");
                d.date = QDate(2024, 3, 5);
                // A single service line is priced at the estimate's total.
                d.services[0] = {QStringLiteral("Работы по смете"), totals.total};
                InvoiceAmounts amounts;
                amounts.setServices(d.services);
                amounts.applyVat(on, mode, 20);
                d.amount = amounts.amount();
                d.vatOn = on;
                d.vatMode = mode;
                d.vatRate = 20;
                // With no VAT or VAT included, the amount due is the estimate's total itself. With
                // VAT added it is larger, so no equality is checked there.
                if (!on || mode == InvoiceVatMode::Included) {
                    EXPECT_EQ(d.amount, totals.total);
                }

                office::Workbook book;
                InvoiceTemplate::build(book);
                Invoice::fill(book, d);
                office::Workbook back;
                // The book goes through toXlsx and loadXlsx, so the cells read are those the file
                // carries.
                back.loadXlsx(book.toXlsx());
                const office::Worksheet &s = *back.sheet(0);
                const int shift = 2; // two empty service rows went
                const qint64 line = kopecks(s.value(FirstServiceRow, SumColumn).toDouble());
                const qint64 subtotal = kopecks(s.value(SubtotalRow - shift, SumColumn).toDouble());
                const qint64 vat = kopecks(s.value(VatRow - shift, SumColumn).toDouble());
                const qint64 due = kopecks(s.value(TotalRow - shift, SumColumn).toDouble());
                EXPECT_EQ(line, kopecks(totals.total));
                // With VAT added, the amount due is the subtotal plus VAT. Otherwise it equals the
                // subtotal.
                EXPECT_EQ(on && mode == InvoiceVatMode::Added ? subtotal + vat : subtotal, due);
                EXPECT_EQ(due, kopecks(d.amount));
                // The words row, also shifted, must spell out the amount due in rubles.
                EXPECT_EQ(s.text(WordsRow - shift, FirstColumn),
                          AmountInWords::amountInWords(double(due) / 100, AmountInWords::Ruble));
            }
    }
}

} // namespace
