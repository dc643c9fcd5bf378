#pragma once

#include "core/coefficients/Coefficient.h"
#include "core/common/AmountInWords.h"
#include "core/common/DocumentKind.h"
#include "core/estimate/EstimateRow.h"
#include "core/estimate/MaterialLine.h"

#include <QList>
#include <QString>

namespace ruvo {

class SqliteDatabase;

// The sum written into a total row.
struct SectionSum
{
    int row = -1;
    double value = 0;
    QString text; // "%.0f"
};

// The amounts of the document parameters that enter the works value.
struct DocumentAmounts
{
    double advance = 0;
    double lifting = 0;
    double purchase = 0;
    double income = 0;
    double wages = 0; // subcontractors' wages
    double receipts = 0; // materials by receipts
    double other = 0;
    double transport = 0;
    bool deductBalance = false; // "Вычесть остаток из зарплаты"

    // "Остаток": income less the expenses, each to the kopeck.
    double balance() const;
    // "Итого расходы".
    double expenses() const;
};

struct MaterialSum
{
    QString id; // "_id" of the materials row
    double value = 0;
    QString text; // full-precision text written back into "summa"
};

// What one switched-on materials coefficient changes.
struct MaterialsStep
{
    QString title;
    double amount = 0; // what it adds, or takes off for a discount
    bool discount = false;
};

// The materials cost and everything the window shows of it.
struct MaterialsTotals
{
    double base = 0; // M, the plain sum
    double increase = 0; // I
    double decrease = 0; // D
    double total = 0; // M' = M + I - D (Edit4)
    QList<MaterialsStep> steps; // increases, then discounts, in table order
    QList<MaterialSum> sums;
    QString label; // labSumMat
    bool show = false; // Edit4 and its label are shown from now on
    QString warning; // a value that did not parse; empty when all did
};

struct TotalsInput
{
    QList<Coefficient> koef; // the document's set, in table order
    DocumentAmounts amounts;
    DocumentKind kind = DocumentKind::Estimate;
    double materials = 0; // M' of the materials cost
    AmountInWords::Currency currency = AmountInWords::Ruble;
    // The window's amount-in-words component (its word list and its label);
    // without one `wordList`, or when that is empty the built-in list of
    // `currency`, spells the total.
    AmountInWords *inWord = nullptr;
    QStringList wordList;
};

// Everything the window shows below and beside the grid.
struct TotalsResult
{
    QList<SectionSum> sectionSums; // one per total row, in grid order
    double worksSum = 0; // W0, the plain sum of the positions (Edit6)
    double works = 0; // W after the work coefficients and the parameters
    double balance = 0; // "Остаток" of the parameters
    double materials = 0; // M' as it entered the total
    double overheads = 0;
    double vat = 0; // V
    double total = 0; // T
    QString totalText; // Edit5, "%.2n"
    QString worksLabel; // labSumRab
    QString totalLabel; // Label5
    bool totalEmphasis = false; // Edit5 bold and dark blue
    bool hasVatRow = false; // show the VAT mode group
    bool vatIncluded = false; // VAT mode "В том числе"
    QString words; // the total in words
    QString warning; // a value that did not parse; empty when all did

    // Works, materials or total beyond what a double holds (values near
    // 1e308): no figure or words can be given.
    bool tooLarge() const;
    static constexpr const char16_t *tooLargeText = u"Сметная стоимость слишком велика";

    static constexpr quint32 emphasisColor = 0xFF00008B;
    static constexpr quint32 plainColor = 0xFF000000;
};

// The row-by-row part of the totals: the section and subsection sums and the
// plain sum of the positions. The grid feeds it its rows; the command line
// feeds it the rows of a file as they are read, so that an estimate of a
// million rows is never held whole, and both get the same figures.
class TotalsCursor
{
public:
    // Takes the next row. When it is a total row, the sum it shows (the last
    // of those it closes) comes back; it stays valid until the next call.
    const SectionSum *addRow(const EstimateRow &row);
    int rowCount() const { return m_index; }
    // The section sums so far, one per total text, in row order.
    const QList<SectionSum> &sectionSums() const { return m_sums; }
    // The totals, once every row was added.
    TotalsResult finish(const TotalsInput &input);

    // A value that did not parse: the first one and how many.
    struct BadValues
    {
        QString first;
        int count = 0;
    };

private:
    QList<SectionSum> m_sums;
    double m_subsection = 0;
    double m_section = 0;
    double m_works = 0;
    int m_index = 0;
    BadValues m_bad;
};

// The totals of an estimate, recomputed from scratch each time. Every money
// step is rounded to the kopeck before the next one uses it, so that each
// printed line adds up. A value that does not
// parse counts as 0 and is named in `warning`, so that every total is still
// written.
class EstimateTotals
{
public:
    // The materials cost from the estimate's materials and the set.
    static MaterialsTotals computeMaterialsTotals(const QList<MaterialLine> &materials,
                                                  const QList<Coefficient> &koef);
    // The section sums, works, total, VAT and amount in words.
    static TotalsResult computeTotals(const QList<EstimateRow> &rows, const TotalsInput &input);

    // Writes each material's sum back into "materials".
    static void writeMaterialSums(SqliteDatabase &db, const MaterialsTotals &totals);

    // Label5: "Сметная стоимость" for an estimate, "Основная зарплата" for acts.
    static QString totalLabel(DocumentKind kind);
    // The two signature check boxes of the parameters window.
    static QString checkedByCaption(DocumentKind kind);
    static QString compiledByCaption(DocumentKind kind);
};

} // namespace ruvo
