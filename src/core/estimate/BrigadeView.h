#pragma once

#include "core/estimate/EstimateRow.h"
#include "core/estimate/EstimateTotals.h"
#include "office/Outcome.h"

#include <QHash>
#include <QList>
#include <QString>
#include <array>

namespace ruvo {

class SqliteDatabase;

// Columns of the brigade grid (StringGridBrig), in grid order.
enum BrigadeColumn : int {
    colNumBrig = 0, // ordinal
    colNumRasBrig, // rate number, copied
    colNameRabBrig, // name, copied
    colEdIzmBrig, // unit, copied
    colKolvoBrig, // quantity, copied
    colPriceBrig, // brigade price
    colSumBrig, // brigade sum, or section sum on a total row
    colIdBrig, // hidden: rate key, copied
    colKoefBrig, // the position's k
    colPriceBrigClient, // client price, copied
    colSumBrigClient, // client sum, copied
};
constexpr int BrigadeColumnCount = 11;

struct BrigadeRow
{
    std::array<QString, BrigadeColumnCount> cells;

    const QString &cell(int column) const { return cells[size_t(column)]; }
    QString &cell(int column) { return cells[size_t(column)]; }
    const QString &name() const { return cells[colNameRabBrig]; }
    const QString &price() const { return cells[colPriceBrig]; }
    const QString &sum() const { return cells[colSumBrig]; }
    const QString &factor() const { return cells[colKoefBrig]; }

    // Not a heading ("§", "РАЗДЕЛ") and not a total ("итого по" in any case).
    bool isPosition() const;
    // Has the quantity and client price a brigade price is computed from.
    bool isPriced() const;

    bool operator==(const BrigadeRow &other) const = default;

    static QString header(int column);
    // Only the brigade price and k of a position are typed into.
    bool isEditable(int column) const;
};

// "Коэффициент": client price × k. "Расценки": the catalogue's brigade price.
enum class BrigadeMode { Factor, Catalogue };

// The brigade prices ("link") of the first catalogue by rate key, read in
// one pass, so that a rebuild never queries once per position.
class BrigadeCatalogue
{
public:
    static BrigadeCatalogue read(SqliteDatabase &price1);
    // The normalised brigade price of a rate; empty when there is none.
    QString price(const QString &rateKey) const { return m_links.value(rateKey); }
    qsizetype size() const { return m_links.size(); }

private:
    QHash<QString, QString> m_links;
};

// The brigade totals (Calculated3) and the income they give.
struct BrigadeTotals
{
    TotalsResult totals; // worksSum is the brigade works sum (EditSumBrig)
    double clientWorks = 0; // the estimate's works sum
    double income() const { return clientWorks - totals.worksSum; }
};

namespace BrigadeView {

// The resource table of the first catalogue: only its rates have brigade prices.
QString firstCatalogueTable();
// A k that is not a finite number (a client price of 0 once gave "inf" or
// "nan") is no k at all.
QString validFactor(const QString &factor);
// A catalogue price as a position takes it: "1 200.50-1 500" gives "1200,50";
// empty when it is no positive number.
QString normalisedPrice(const QString &text);

// Builds the brigade grid from the estimate rows. A position without k gets
// `defaultFactor`, written into the estimate row too: k lives with its row.
// `catalogue` is read in "Расценки" mode only.
QList<BrigadeRow> build(QList<EstimateRow> &estimate, BrigadeMode mode,
                        const QString &defaultFactor, const BrigadeCatalogue *catalogue);
// The same without touching the estimate: the rows whose k the view gave or
// dropped are listed in `changedFactors` (their k is the view row's).
QList<BrigadeRow> build(const QList<EstimateRow> &estimate, BrigadeMode mode,
                        const QString &defaultFactor, const BrigadeCatalogue *catalogue,
                        QList<qsizetype> *changedFactors);

// The totals; the section sums are written into the brigade rows unrounded
// and every row is numbered. `estimateWorks` is the client works sum.
BrigadeTotals computeTotals(QList<BrigadeRow> &rows, const TotalsInput &input,
                            double estimateWorks);

// "Доход: " after a rebuild, "Доход:  " (two blanks) after an edit, as the
// window always showed them.
QString incomeText(const BrigadeTotals &totals, bool afterEdit);

// Ends the editing of a brigade price or k: the typed price becomes k
// ("%.2f") and the price is recomputed from k. A client price of 0 gives no
// k: the edit is refused and the row stays as it was.
Outcome finishEdit(BrigadeRow &row, int column, const QString &text);
// Gives every priced row the coefficient `factor`.
void applyFactor(QList<BrigadeRow> &rows, const QString &factor);

// The estimate rows with the brigade prices and sums, as the brigade sheet
// and the file written on the brigade tab show them.
QList<EstimateRow> pricedRows(const QList<EstimateRow> &estimate, const QList<BrigadeRow> &rows);

} // namespace BrigadeView

// Fills the missing brigade coefficients ("koef") and prices ("link") of
// "price1" from `priceColumn` and `defaultFactor` (UpdateSqlPriceBrig), in
// one transaction; existing values stay. Returns the rows changed.
int fillCatalogueBrigadePrices(SqliteDatabase &price1, const QString &priceColumn,
                               const QString &defaultFactor);

} // namespace ruvo

Q_DECLARE_TYPEINFO(ruvo::BrigadeRow, Q_RELOCATABLE_TYPE);
