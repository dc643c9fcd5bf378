/*
 * Rewrites the references in file-form formula text while leaving every other character as
 * written. rewriteRefs tokenizes the formula, lets a callback edit each Ref token, and splices
 * refText of the edited tokens between the untouched stretches; shiftRows, translate and
 * renameSheet differ only in their callbacks. A reference pushed off the sheet or into deleted
 * rows is flagged refError, which refText writes as #REF! and which later rewrites skip.
 */
#include "office/FormulaRewriter.h"

#include "office/CellRef.h"
#include "office/FormulaLexer.h"

namespace ruvo::office {

namespace {

template<typename Fn>
bool rewriteRefs(QString &formula, Fn &&fn)
{
    if (formula.isEmpty())
        return false;
    const auto tokens = FormulaLexer::tokenize(formula, FormulaForm::File);
    QString out;
    bool changed = false;
    qsizetype copied = 0;
    // Each token is a copy the callback may change; only those it reports as changed are written
    // back, and with none the formula stays untouched.
    for (FormulaToken t : tokens) {
        if (t.type != FormulaToken::Ref || t.refError)
            continue;
        if (!fn(t))
            continue;
        if (!changed) {
            out.reserve(formula.size() + 8);
            changed = true;
        }
        out += QStringView(formula).mid(copied, t.pos - copied);
        out += FormulaLexer::refText(t);
        copied = t.pos + t.len;
    }
    if (!changed)
        return false;
    out += QStringView(formula).mid(copied);
    formula = std::move(out);
    return true;
}

bool sameSheet(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

int FormulaRewriter::movedRow(int row, int at, int count)
{
    // Inserting 2 at row 5 moves row 7 to 9 and leaves row 4; deleting 3 from row 5 gives 0 for
    // rows 5..7 and moves row 9 to 6. An insertion pushing a row past MaxRow also gives 0.
    if (row < at)
        return row;
    if (count > 0)
        return row + count <= CellRef::MaxRow ? row + count : 0;
    const int end = at - count; // first row after the deleted block
    if (row < end)
        return 0;
    return row + count;
}

bool FormulaRewriter::shiftRows(QString &formula, const QString &formulaSheet,
                                const QString &target, int at, int count)
{
    if (count == 0)
        return false;
    return rewriteRefs(formula, [&](FormulaToken &t) {
        // Unqualified references count as on the formula's own sheet, and sheet names compare
        // case-insensitively; whole-column references span all rows and never change.
        if (!sameSheet(t.hasSheet ? t.sheet : formulaSheet, target))
            return false;
        if (t.kind == FormulaToken::Columns)
            return false;
        if (t.kind == FormulaToken::Cell) {
            const int r = movedRow(t.row1, at, count);
            if (r == t.row1)
                return false;
            if (r == 0)
                t.refError = true;
            t.row1 = t.row2 = r;
            return true;
        }
        int r1 = t.row1, r2 = t.row2;
        if (count > 0) {
            if (r1 >= at)
                r1 += count;
            if (r2 >= at)
                r2 += count;
            // On insertion the end is clamped to MaxRow; only a start pushed past it becomes
            // #REF!.
            if (r2 > CellRef::MaxRow)
                r2 = CellRef::MaxRow;
            if (r1 > CellRef::MaxRow)
                t.refError = true;
        } else {
            const int end = at - count;
            if (r1 >= at && r2 < end) {
                t.refError = true;
            } else {
                // An edge inside the deleted block is pulled to its border: deleting rows 5..7
                // turns 3:10 into 3:7, 6:12 into 5:9 and 2:6 into 2:4.
                r1 = r1 < at ? r1 : (r1 >= end ? r1 + count : at);
                r2 = r2 < at ? r2 : (r2 >= end ? r2 + count : at - 1);
            }
        }
        if (!t.refError && r1 == t.row1 && r2 == t.row2)
            return false;
        t.row1 = r1;
        t.row2 = r2;
        return true;
    });
}

QString FormulaRewriter::translate(QStringView formula, int dRow, int dColumn)
{
    QString f = formula.toString();
    if (dRow == 0 && dColumn == 0)
        return f;
    rewriteRefs(f, [&](FormulaToken &t) {
        bool changed = false;
        auto moveRow = [&](int &row, bool abs) {
            // Absolute parts stay put, and a whole-column range has no row to move (nor a
            // whole-row range a column): A1 with dRow 2 and dColumn 1 becomes B3, $A1 becomes $A3.
            if (abs || t.kind == FormulaToken::Columns)
                return;
            row += dRow;
            changed = true;
            if (row < 1 || row > CellRef::MaxRow)
                t.refError = true;
        };
        auto moveCol = [&](int &col, bool abs) {
            if (abs || t.kind == FormulaToken::Rows)
                return;
            col += dColumn;
            changed = true;
            if (col < 1 || col > CellRef::MaxColumn)
                t.refError = true;
        };
        moveRow(t.row1, t.absRow1);
        moveCol(t.col1, t.absCol1);
        if (t.kind == FormulaToken::Cell) {
            t.row2 = t.row1;
            t.col2 = t.col1;
        } else {
            moveRow(t.row2, t.absRow2);
            moveCol(t.col2, t.absCol2);
        }
        return changed;
    });
    return f;
}

bool FormulaRewriter::renameSheet(QString &formula, const QString &oldName, const QString &newName)
{
    return rewriteRefs(formula, [&](FormulaToken &t) {
        // Only references with a sheet prefix are renamed; refText quotes the new name when it
        // needs it.
        if (!t.hasSheet || !sameSheet(t.sheet, oldName))
            return false;
        t.sheet = newName;
        return true;
    });
}

} // namespace ruvo::office
