#pragma once

#include "office/Outcome.h"

#include <QList>
#include <QString>

namespace ruvo {

// One line of the stock (table `storage` of listmat.db), its texts as stored.
struct StockLine
{
    QString id; // empty until the line is stored
    QString date; // `data`: the receipt date as shown
    QString name; // `namemat`
    QString unit; // `edizm`
    QString quantity; // `kolvo`
    QString price;
    QString sum; // `summa`
    QString limit; // `minlimit`
    QString client;
};

// The colour mark of a line's quantity against its minimum limit.
enum class LimitMark {
    None, // a cell is empty or not a number
    AtLimit, // #FAFAD2
    BelowLimit, // #FFC0CB
};

// The cells of the grids that a user edits, in the stock grid's order.
enum class StockColumn { Name, Unit, Quantity, Price, Sum, Limit };

namespace Stock {

// Quantities that differ by less than this are equal: a stock of 0,3 built
// up from 0,1 + 0,2 is 0,30000000000000004 before it is written.
inline constexpr double kTolerance = 1e-9;

LimitMark limitMark(const StockLine &line);

// Quantity × price with two decimals when both are filled; the stored sum
// otherwise.
QString shownSum(const QString &quantity, const QString &price, const QString &stored);
// Each line's sum recomputed as shownSum() does.
void recomputeSums(QList<StockLine> &lines);
// "Сумма материалов": the filled sums added up.
double total(const QList<StockLine> &lines);

// A quantity typed in an input box: "." read as ",". A text that is not a
// number, or a quantity of zero or less, is refused with a message.
Expected<double> positiveQuantity(const QString &text);

// "." becomes "," in a number cell.
QString numberCell(const QString &text);
// A price or sum cell: an amount in any usual form ("1 250,50 руб") becomes
// its number ("1250,5"); any other text is kept as numberCell() keeps it.
QString moneyCell(const QString &text);
// The value of a price as stored, in any usual form; 0 for what is none.
double priceValue(const QString &text);

} // namespace Stock
} // namespace ruvo
