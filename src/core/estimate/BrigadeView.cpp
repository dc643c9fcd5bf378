/*
 * Builds the brigade grid from the estimate rows, then totals it and applies edits of price and k.
 * In coefficient mode a position's price is its client price times k. In catalogue mode the price
 * comes from a BrigadeCatalogue, which reads the first catalogue into a hash once. The usual order
 * is: read the catalogue when it is needed, call build, then computeTotals to number the rows and
 * write the section sums. Edits then go through finishEdit or applyFactor, and pricedRows copies
 * the results into estimate rows. fillCatalogueBrigadePrices works on its own and fills missing
 * koef and link values in the price1 table.
 */
#include "core/estimate/BrigadeView.h"

#include "core/catalogue/CatalogueRow.h"
#include "core/common/NumberText.h"
#include "core/data/SqliteDatabase.h"
#include "core/estimate/RowText.h"
#include "office/Error.h"

#include <cmath>

namespace ruvo {

namespace {

// The total check ignores case, so both "Итого по" and "ИТОГО ПО" count as totals.
bool isPositionName(const QString &name)
{
    return !RowText::hasSubsectionSign(name) && !RowText::hasSectionWord(name)
        && !RowText::hasTotalPhraseAnyCase(name);
}

// The price is the client price times k, rounded to a whole number. The sum is quantity times that
// written price, so the price must be set before the sum: client 1000, k 0,67 and quantity 3 give
// 670 and 2010.
void computePriceAndSum(BrigadeRow &row)
{
    const double k = parseNumber(row.factor());
    row.cell(colPriceBrig) = formatFixed(parseNumber(row.cell(colPriceBrigClient)) * k, 0);
    row.cell(colSumBrig)
        = formatFixed(parseNumber(row.cell(colKolvoBrig)) * parseNumber(row.price()), 0);
}

} // namespace

bool BrigadeRow::isPosition() const
{
    return isPositionName(name());
}

bool BrigadeRow::isPriced() const
{
    // Reads the quantity and client price copied from the estimate, not the brigade price, so a
    // row can be priced before any brigade price exists.
    return !cells[colKolvoBrig].isEmpty() && !cells[colPriceBrigClient].isEmpty();
}

QString BrigadeRow::header(int column)
{
    // One entry per BrigadeColumn, in the same order; the array size ties the list to
    // BrigadeColumnCount.
    static const char16_t *const headers[BrigadeColumnCount] = {
        u"№",     u"№ рас.", u"Наименование работ", u"Ед. изм.",      u"Кол-во", u"Цена", u"Сумма",
        u"idRas", u"k",      u"Цена (клиент)",      u"Сумма (клиент)"};
    // A column outside the grid gets an empty header instead of reading past the array.
    if (column < 0 || column >= BrigadeColumnCount)
        return {};
    return QString::fromUtf16(headers[column]);
}

bool BrigadeRow::isEditable(int column) const
{
    return (column == colPriceBrig || column == colKoefBrig) && isPosition();
}

BrigadeCatalogue BrigadeCatalogue::read(SqliteDatabase &price1)
{
    BrigadeCatalogue out;
    // Sized once: growing a hash of thousands of rates rehashes it many times.
    out.m_links.reserve(
        price1.scalar(QStringLiteral("SELECT count(*) FROM price1 WHERE rec<>'' AND link<>''"))
            .toLongLong());
    // Rates typed by hand have no "rec" and cannot be reached from a position.
    price1.queryEach(QStringLiteral("SELECT rec, link FROM price1 WHERE rec<>'' AND link<>''"), {},
                     [&out](const QStringList &row) {
                         // Only positive, parseable links are kept, so price() returns empty both
                         // for a rate with no link and for one whose link is 0 or text.
                         const QString price = BrigadeView::normalisedPrice(row.value(1));
                         if (!price.isEmpty())
                             out.m_links.insert(row.value(0), price);
                     });
    return out;
}

namespace BrigadeView {

QString firstCatalogueTable()
{
    return QStringLiteral("resurs1");
}

QString validFactor(const QString &factor)
{
    double k = 0;
    // An empty text, text that does not parse, or a value that is infinite or NaN gives empty; any
    // other text is returned unchanged, not reformatted.
    if (factor.isEmpty() || !tryParseNumber(factor, &k) || !std::isfinite(k))
        return QString();
    return factor;
}

QString normalisedPrice(const QString &text)
{
    QString t = text;
    // Spaces and no-break spaces are dropped and dots become commas before the text from the first
    // dash is cut off, so a range keeps its lower bound.
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    const qsizetype dash = t.indexOf(QLatin1Char('-'));
    if (dash >= 0)
        t = t.left(dash);
    double v = 0;
    if (!tryParseNumber(t, &v) || v <= 0 || !std::isfinite(v))
        return QString();
    return t;
}

QList<BrigadeRow> build(QList<EstimateRow> &estimate, BrigadeMode mode,
                        const QString &defaultFactor, const BrigadeCatalogue *catalogue)
{
    // The const build reports which rows' k differ, and only those are written back. An estimate
    // row thus takes the default k it was given, and loses an invalid k when it is not a priced
    // position.
    QList<qsizetype> changed;
    QList<BrigadeRow> out
        = build(std::as_const(estimate), mode, defaultFactor, catalogue, &changed);
    for (qsizetype i : std::as_const(changed))
        estimate[i].brigadeFactor = out.at(i).factor();
    return out;
}

QList<BrigadeRow> build(const QList<EstimateRow> &estimate, BrigadeMode mode,
                        const QString &defaultFactor, const BrigadeCatalogue *catalogue,
                        QList<qsizetype> *changedFactors)
{
    // Every number is read once: a rebuild runs on each visit of the tab.
    double defaultK = 0;
    // The default is parsed once. An unparseable or infinite default makes k 0, so in coefficient
    // mode such positions show price 0 and sum 0 while the k column shows the default text.
    const bool defaultValid = tryParseNumber(defaultFactor, &defaultK) && std::isfinite(defaultK);
    QList<BrigadeRow> out(estimate.size());
    for (qsizetype i = 0; i < estimate.size(); ++i) {
        const EstimateRow &e = estimate.at(i);
        BrigadeRow &b = out[i];
        // Copies the number, rate number, name, unit and quantity, taking estimate columns 0 to 4
        // as the same five fields.
        for (int c = colNumBrig; c <= colKolvoBrig; ++c)
            b.cell(c) = e.cell(c);
        b.cell(colIdBrig) = e.rateKey();
        b.cell(colPriceBrigClient) = e.price();
        b.cell(colSumBrigClient) = e.sum();
        double k = 0;
        // A stored k is kept only when it parses to a finite number; otherwise validK is false and
        // k stays 0.
        const bool validK
            = !e.brigadeFactor.isEmpty() && tryParseNumber(e.brigadeFactor, &k) && std::isfinite(k);
        if (validK)
            b.cell(colKoefBrig) = e.brigadeFactor;
        // Only a position with both quantity and client price gets a default k and a price. Other
        // rows keep a valid k of their own but get no price or sum.
        const bool priced = b.isPriced() && b.isPosition();
        if (priced && !validK) {
            b.cell(colKoefBrig) = defaultFactor;
            k = defaultValid ? defaultK : 0;
        }
        // The comparison is textual, so a row whose k already equals what the view shows is not
        // reported.
        if (changedFactors && b.factor() != e.brigadeFactor)
            changedFactors->append(i);
        if (!priced)
            continue;
        double price = 0;
        if (mode == BrigadeMode::Factor) {
            // The shown price is the rounded one, and the sum is taken from it.
            price = roundHalfAway(parseNumber(e.price()) * k, 0);
            b.cell(colPriceBrig) = formatFixed(price, 0);
        } else if (catalogue && !e.rateKey().isEmpty()
                   && e.resourceTable() == firstCatalogueTable()) {
            // Keys restart at 1 in each catalogue, and rows typed by hand have
            // none: only a rate of the first catalogue has its brigade price.
            b.cell(colPriceBrig) = catalogue->price(e.rateKey());
            // A key missing from the catalogue gives an empty price, and the check below then
            // leaves the sum empty too.
            price = parseNumber(b.price());
        }
        // In coefficient mode the price is never empty here. In catalogue mode, a row typed by
        // hand or taken from another catalogue keeps an empty price and sum.
        if (!b.price().isEmpty())
            b.cell(colSumBrig) = formatFixed(parseNumber(b.cell(colKolvoBrig)) * price, 0);
    }
    return out;
}

BrigadeTotals computeTotals(QList<BrigadeRow> &rows, const TotalsInput &input, double estimateWorks)
{
    // One row stands for each brigade row in turn: the totals read only the
    // name and the sum.
    TotalsCursor cursor;
    // Every pass writes both cells the cursor reads, so nothing carries over from the previous
    // brigade row.
    EstimateRow scratch;
    for (const BrigadeRow &b : std::as_const(rows)) {
        scratch.cell(colNameRabDoc) = b.name();
        // Totals take only the positions' sums; a total row's own is rewritten.
        if (b.name().contains(RowText::totalWord))
            scratch.cell(colSumDoc).clear();
        else
            scratch.cell(colSumDoc) = b.sum();
        cursor.addRow(scratch);
    }
    BrigadeTotals out;
    // income() is then this client works sum minus the brigade works sum the cursor returns.
    out.clientWorks = estimateWorks;
    out.totals = cursor.finish(input);
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i].cell(colNumBrig) = QString::number(i + 1);
    for (SectionSum &s : out.totals.sectionSums) {
        // Section sums of the brigade view are shown unrounded.
        s.text = formatGeneral(s.value);
        // A section row index outside the grid is skipped rather than written.
        if (s.row >= 0 && s.row < rows.size())
            rows[s.row].cell(colSumBrig) = s.text;
    }
    return out;
}

QString incomeText(const BrigadeTotals &totals, bool afterEdit)
{
    return (afterEdit ? QStringLiteral("Доход:  ") : QStringLiteral("Доход: "))
        + format2n(totals.income());
}

Outcome finishEdit(BrigadeRow &row, int column, const QString &text)
{
    if (!row.isEditable(column))
        return Outcome::failed(QStringLiteral("Эту ячейку нельзя изменить"));
    QString typed = text;
    // A dot is accepted as the decimal sign. Empty text is allowed: in the k column it clears k,
    // and in the price column it keeps k, so the price is recomputed from k.
    typed.replace(QLatin1Char('.'), QLatin1Char(','));
    double value = 0;
    if (!typed.isEmpty() && !tryParseNumber(typed, &value))
        return Outcome::failed(QStringLiteral("«%1» не является числом").arg(text));
    QString factor = column == colKoefBrig ? typed : row.factor();
    if (column == colPriceBrig && !typed.isEmpty()) {
        const double client = parseNumber(row.cell(colPriceBrigClient));
        // Compared exactly with 0 before dividing, so no infinite k is ever derived from the
        // price.
        if (client == 0)
            return Outcome::failed(QStringLiteral(
                "Цена для клиента равна нулю: коэффициент для бригады не вычисляется"));
        // The ratio is kept to two decimals and the price follows from it:
        // 666 against 1000 gives k 0,67 and the price 670.
        factor = formatFixed(value / client, 2);
    }
    // Only an empty or finite k is written; any other value leaves the row's k as it was, and the
    // edit still reports success.
    if (!validFactor(factor).isEmpty() || factor.isEmpty())
        row.cell(colKoefBrig) = factor;
    // A row without quantity or client price keeps its new k but gets no recomputed price or sum.
    if (row.isPriced())
        computePriceAndSum(row);
    return Outcome::ok();
}

void applyFactor(QList<BrigadeRow> &rows, const QString &factor)
{
    // Rows are chosen by isPriced alone, and the factor is written as given, without passing
    // through validFactor.
    for (BrigadeRow &row : rows) {
        if (!row.isPriced())
            continue;
        row.cell(colKoefBrig) = factor;
        computePriceAndSum(row);
    }
}

QList<EstimateRow> pricedRows(const QList<EstimateRow> &estimate, const QList<BrigadeRow> &rows)
{
    QList<EstimateRow> out = estimate;
    // Rows beyond the shorter of the two lists stay as the estimate has them. k is copied as well,
    // so an edited k reaches the estimate row.
    for (qsizetype i = 0; i < out.size() && i < rows.size(); ++i) {
        out[i].cell(colPriceDoc) = rows.at(i).price();
        out[i].cell(colSumDoc) = rows.at(i).sum();
        out[i].brigadeFactor = rows.at(i).factor();
    }
    return out;
}

} // namespace BrigadeView

int fillCatalogueBrigadePrices(SqliteDatabase &price1, const QString &priceColumn,
                               const QString &defaultFactor)
{
    // The column name goes straight into the SQL text, so only a name currencyIndex knows is let
    // through; any other name throws before a query runs.
    if (currencyIndex(priceColumn) < 0)
        throw Error(ErrorCode::Storage,
                    QStringLiteral("Недопустимый столбец цены: %1").arg(priceColumn));
    struct Change
    {
        QString keyColumn, key, koef, link;
    };
    QList<Change> changes;
    // The columns come back as id 0, rec 1, edizm 2, koef 3, link 4 and the price 5; "WHERE 1"
    // selects every row.
    price1.queryEach(QStringLiteral("SELECT id, rec, edizm, koef, link, ") + priceColumn
                         + QStringLiteral(" FROM price1 WHERE 1"),
                     {}, [&](const QStringList &r) {
                         const QString &price = r.value(5);
                         // Rows without a price are skipped, and so are rows whose unit is "пв" in
                         // any case.
                         if (price.isEmpty() || r.value(2).toLower() == u"пв")
                             return;
                         Change c;
                         // A row with a rec is updated by rec, so every row sharing that rec gets
                         // the same change; other rows are updated by id.
                         const bool byRec = !r.value(1).isEmpty();
                         c.keyColumn = byRec ? QStringLiteral("rec") : QStringLiteral("id");
                         c.key = byRec ? r.value(1) : r.value(0);
                         QString k = r.value(3);
                         // Only a missing koef is written. An existing koef still serves as k for
                         // the link but is left as it is.
                         if (k.isEmpty()) {
                             k = defaultFactor;
                             c.koef = k;
                         }
                         // Only a missing link is computed, from the price cleaned as
                         // normalisedPrice cleans it but without its positivity check. For
                         // example, "1 200.50-1 500" with k 0,5 gives 600,25, which rounds to 600.
                         if (r.value(4).isEmpty()) {
                             QString t = price;
                             t.remove(QLatin1Char(' '));
                             t.remove(QChar(0x00A0));
                             t.replace(QLatin1Char('.'), QLatin1Char(','));
                             const qsizetype dash = t.indexOf(QLatin1Char('-'));
                             if (dash >= 0)
                                 t = t.left(dash);
                             // Halves away from zero, as every other sum.
                             c.link
                                 = formatGeneral(roundHalfAway(parseNumber(t) * parseNumber(k), 0));
                         }
                         // A row needing neither value is not collected and not counted.
                         if (!c.koef.isEmpty() || !c.link.isEmpty())
                             changes.append(c);
                     });
    // When nothing needs filling, no transaction is opened.
    if (changes.isEmpty())
        return 0;
    Transaction tx(price1);
    // The changes are collected during the read and written only after it, all in one transaction.
    for (const Change &c : changes) {
        const QString where = QStringLiteral(" WHERE ") + c.keyColumn + QStringLiteral("=?");
        if (!c.koef.isEmpty())
            price1.exec(QStringLiteral("UPDATE price1 SET koef=?") + where, {c.koef, c.key});
        if (!c.link.isEmpty())
            price1.exec(QStringLiteral("UPDATE price1 SET link=?") + where, {c.link, c.key});
    }
    tx.commit();
    // The count is of collected rows, not of UPDATE statements, and not of the extra rows that
    // share a rec.
    return int(changes.size());
}

} // namespace ruvo
