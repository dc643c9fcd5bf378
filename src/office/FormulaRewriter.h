#pragma once

#include <QString>

namespace ruvo::office {

// Rewrites references of stored (file-form, no "=") formulas the way a spreadsheet
// does when rows move, a formula is copied, or a sheet is renamed.
class FormulaRewriter
{
public:
    // Rows inserted (count > 0) before row `at`, or deleted (count < 0) from row `at`,
    // on sheet `target`. `formulaSheet` is where the formula lives (for unqualified
    // references). References into deleted rows become #REF!. Returns true when changed.
    static bool shiftRows(QString &formula, const QString &formulaSheet, const QString &target,
                          int at, int count);

    // Relative references moved by the given offset (copying a formula, shared formulas).
    static QString translate(QStringView formula, int dRow, int dColumn);

    static bool renameSheet(QString &formula, const QString &oldName, const QString &newName);

    // New row of `row` after the same insertion/deletion; 0 when the row was deleted.
    static int movedRow(int row, int at, int count);
};

} // namespace ruvo::office
