#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace ruvo::office {
class Worksheet;
}

namespace ruvo {

struct Coefficient;
struct ExportDocument;

// Where the parts of a chain line go; each part is merged over its columns.
struct ChainColumns
{
    int titleFirst = 0;
    int titleLast = 0;
    // The italic note beside the title; 0: the note follows the title in its
    // own cells.
    int noteFirst = 0;
    int noteLast = 0;
    int amountFirst = 0;
    int amountLast = 0;
    int totalFirst = 0; // the running total
    int totalLast = 0;
    // A rule along the top of the row below each line; 0: none.
    int ruleFirst = 0;
    int ruleLast = 0;
};

// The lines between the sum of the positions and the grand total, in the
// order in which the program's totals take their steps. Each line refers to
// the previous one by formula, so a sheet recalculates to the program's
// total; the same chain serves every document layout.
class TotalsChain
{
public:
    // `nextRow` gives the row of each new line (the next free row, or a row
    // the layout has just inserted).
    TotalsChain(office::Worksheet &sheet, const ExportDocument &doc, const ChainColumns &columns,
                std::function<int()> nextRow);

    // The works chain starts from the cell of the plain sum of the positions.
    void startWorks(const QString &cell);
    // A running total the layout wrote itself continues the works chain.
    void continueWorks(const QString &cell);
    void workCoefficients();
    // Advance, lifting and purchase of materials.
    void parameterLines();
    // The balance deducted from the wages, as a line of its own.
    void remainderLine();
    // The materials chain starts from the cell of the listed materials' sum.
    void startMaterials(const QString &cell);
    void materialCoefficients();
    // "ФОТ": the works value on a line of its own.
    void payrollLine();
    // "Итого с материалами": works and the materials cost.
    void totalWithMaterials();
    void totalCoefficients();
    void overheadsAndVat();

    // Whether the document has lines of the work steps (coefficients,
    // parameters, the remainder line), and of the total steps.
    bool hasWorksLines() const;
    bool hasTotalLines() const;
    // The running total so far, and the works and materials references.
    QString last() const { return m_works.last(); }
    QString works() const { return m_w; }
    QString materials() const { return m_m; }
    QString grandTotalFormula() const { return QLatin1Char('=') + last(); }
    int lineCount() const { return m_lines; }

private:
    int line(const QString &title, const QString &amount, const QString &total,
             const QString &note = {});
    int coefficientLine(const Coefficient &k);
    void appendWorks(int row, bool setsWorks);

    office::Worksheet &s;
    const ExportDocument &m_doc;
    ChainColumns m_c;
    std::function<int()> m_nextRow;
    QStringList m_works; // the works chain: its last entry is the running total
    QString m_w; // works reference
    QString m_m; // materials reference; empty without materials
    int m_lines = 0;
};

} // namespace ruvo
