#pragma once

#include "office/Workbook.h"

namespace ruvo::office {

// Computes the cached values of stored formulas: arithmetic, unary minus,
// percent, comparison, parentheses, cell references and ranges of any sheet of
// the workbook, and SUM, MIN, MAX, AVERAGE, COUNT, PRODUCT, ROUND, ROUNDUP,
// ROUNDDOWN, INT, ABS, IF. Anything else is left without a value and reported.
class FormulaEvaluator
{
public:
    explicit FormulaEvaluator(Workbook &book);

    QList<FormulaIssue> run();

    // One formula (stored form) evaluated as if it stood on `sheet`: for tests and
    // for callers that want a value without writing it into a cell. Returns false
    // and the reason when it cannot be computed.
    bool evaluate(Worksheet *sheet, const QString &formula, Cell &result, QString *reason);

private:
    struct Context;
    void evaluateCell(Worksheet *sheet, int row, Cell &cell, int depth);

    Workbook &m_book;
    QList<FormulaIssue> m_issues;
};

} // namespace ruvo::office
