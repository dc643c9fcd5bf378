#pragma once

#include "office/SheetTable.h"
#include "office/Workbook.h"

#include <optional>

namespace ruvo::office {

// Computes the cached values of stored formulas: arithmetic, percent, text
// joining, comparison, references and ranges of any sheet, the range (":") and
// intersection (" ") operators, defined names, and the functions templates use
// (sums and counts with conditions, subtotals, spread, lookups, logic, TEXT,
// pieces of texts, rounding, roots and powers) and the columns of tables.
// Texts and numbers turn into each other as the Russian settings of the
// spreadsheet program do (decimal comma, ИСТИНА/ЛОЖЬ). Anything else, and what
// changes on every recalculation (RAND, NOW...), is reported and keeps the value
// the file had (see Workbook::recalculate), or is left without one; a value is
// never guessed.
class FormulaEvaluator
{
public:
    explicit FormulaEvaluator(Workbook &book);

    QList<FormulaIssue> run();

    // One formula (stored form) evaluated as if it stood on `sheet`: for tests and
    // for callers that want a value without writing it into a cell. Returns false
    // and the reason when it cannot be computed.
    bool evaluate(Worksheet *sheet, const QString &formula, Cell &result, QString *reason);

    // One formula on its way through; defined in FormulaContext.h for the
    // evaluator's own files.
    struct Context;

private:
    // Marks where the outermost evaluation started on the stack.
    class StackBase
    {
    public:
        explicit StackBase(FormulaEvaluator &evaluator);
        ~StackBase();
        StackBase(const StackBase &) = delete;
        StackBase &operator=(const StackBase &) = delete;

    private:
        FormulaEvaluator &m_evaluator;
        bool m_owner = false;
    };
    void evaluateCell(Worksheet *sheet, int row, Cell &cell, int depth);
    const QList<SheetTable> &tables();
    bool stackExhausted() const;
    void checkStack() const; // throws past the stack budget

    Workbook &m_book;
    const char *m_stackBase = nullptr;
    std::optional<QList<SheetTable>> m_tables; // read when a formula first names one
    QList<FormulaIssue> m_issues;
};

} // namespace ruvo::office
