/*
 * Holds one sheet's cells as rows sorted by number, each row holding cells sorted by column, and
 * finds them by binary search with a fast path at the end for in-order writes. Every write goes
 * through cellAt, which checks the position, marks the owning book written and gives a new cell
 * the style of its row or column. Row inserts and deletes renumber rows, page breaks and merges
 * here, then call Workbook::rowsMoved so formulas and anchors follow; renames go through
 * Workbook::sheetRenamed. Merges are found through an index by first row, which is rebuilt on
 * demand once a change marks it stale. Display text, print areas and fitted row heights are
 * derived from cells, styles and the default font.
 */
#include "office/Worksheet.h"

#include "office/Error.h"
#include "office/FontModel.h"
#include "office/FormulaLexer.h"
#include "office/FormulaTranslator.h"
#include "office/Range.h"
#include "office/Workbook.h"

#include <QDate>
#include <QHash>
#include <algorithm>
#include <cmath>

namespace ruvo::office {

namespace {

// Rows and columns are 1-based up to CellRef's limits; anything outside throws instead of being
// clamped.
void checkPosition(int row, int column)
{
    if (row < 1 || row > CellRef::MaxRow || column < 1 || column > CellRef::MaxColumn)
        throw Error(ErrorCode::Document,
                    QStringLiteral("Ячейка за пределами листа: строка %1, столбец %2.")
                        .arg(row)
                        .arg(column));
}

// A code counts as a date or time format when it has any d, y, m, h or s outside quotes, escapes
// and brackets, or one of the elapsed-time brackets [h], [mm], [ss]. Examples: "dd.mm.yyyy" and
// "[h]:mm" are dates; "#,##0" and "[Red]0.00" are not.
bool isDateFormat(QStringView code)
{
    if (code.isEmpty() || code.compare(u"General", Qt::CaseInsensitive) == 0)
        return false;
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // Backslash, underscore and asterisk each take the next character as a literal, a
            // padding width or a fill, so that character is skipped.
            ++i;
        } else if (c == u'[') {
            // Other bracketed sections, such as colours or conditions, are skipped whole; an
            // unclosed bracket makes the code not a date.
            const qsizetype close = code.indexOf(u']', i);
            if (close < 0)
                return false;
            const QStringView inner = code.mid(i + 1, close - i - 1);
            // Compared case-insensitively, so [H] and [MM] count too.
            if (inner.compare(u"h", Qt::CaseInsensitive) == 0
                || inner.compare(u"mm", Qt::CaseInsensitive) == 0
                || inner.compare(u"ss", Qt::CaseInsensitive) == 0)
                return true;
            i = close;
        } else {
            const char16_t l = c.toLower().unicode();
            if (l == u'd' || l == u'y' || l == u'm' || l == u'h' || l == u's')
                return true;
        }
    }
    return false;
}

} // namespace

Worksheet::Worksheet(Workbook *book, const QString &name) : m_book(book), m_name(name) { }

void Worksheet::setName(const QString &name)
{
    // Renaming to the same name does nothing, so a sheet never clashes with itself.
    if (name == m_name)
        return;
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    // Refused: empty, longer than 31 characters, holding any of []:*?/\, or starting or ending
    // with an apostrophe.
    if (name.isEmpty() || name.size() > 31
        || std::any_of(name.begin(), name.end(), [](QChar c) { return forbidden.contains(c); })
        || name.startsWith(u'\'') || name.endsWith(u'\''))
        throw Error(ErrorCode::Document, QStringLiteral("Недопустимое имя листа: «%1».").arg(name));
    if (m_book) {
        // Clashes are checked case-insensitively through the book. A sheet without a book skips
        // both this check and the rewriting of references.
        Worksheet *other = m_book->sheet(name);
        if (other && other != this)
            throw Error(ErrorCode::Document,
                        QStringLiteral("Лист с именем «%1» уже есть.").arg(name));
    }
    const QString old = m_name;
    m_name = name;
    // The book then rewrites references to the old name in every sheet's formulas and in the
    // defined names.
    if (m_book)
        m_book->sheetRenamed(old, name);
}

// --- cells

const Cell *Worksheet::cell(int row, int column) const
{
    const Row *r = findRow(row);
    if (!r)
        return nullptr;
    const auto &cells = r->cells;
    // Quick exit when the column lies past the row's last cell; otherwise a binary search over the
    // sorted cells.
    if (cells.empty() || cells.back().column < column)
        return nullptr;
    auto it = std::lower_bound(cells.begin(), cells.end(), column,
                               [](const Cell &c, int col) { return c.column < col; });
    return it != cells.end() && it->column == column ? &*it : nullptr;
}

const Cell *Worksheet::cell(QStringView a1) const
{
    const CellRef r = CellRef::fromName(a1);
    return r.isValid() ? cell(r.row, r.column) : nullptr;
}

namespace {

bool rowBefore(const Worksheet::Row &r, int number)
{
    return r.number < number;
}

// A row is worth keeping if it has a custom height, a row style or any cell, even an empty one.
bool hasFormat(const Worksheet::Row &r)
{
    return r.customHeight || r.style >= 0 || !r.cells.empty();
}

} // namespace

const Worksheet::Row *Worksheet::findRow(int row) const
{
    // Same quick exit when the row lies past the last row.
    if (m_rows.empty() || row > m_rows.back().number)
        return nullptr;
    auto it = std::lower_bound(m_rows.begin(), m_rows.end(), row, rowBefore);
    return it != m_rows.end() && it->number == row ? &*it : nullptr;
}

Worksheet::Row *Worksheet::findRow(int row)
{
    return const_cast<Row *>(std::as_const(*this).findRow(row));
}

Worksheet::Row &Worksheet::rowAt(int row)
{
    // Rows written in increasing order are appended; any other row is inserted at its sorted
    // place.
    if (m_rows.empty() || m_rows.back().number < row) {
        Row &r = m_rows.emplace_back();
        r.number = row;
        return r;
    }
    auto it = std::lower_bound(m_rows.begin(), m_rows.end(), row, rowBefore);
    if (it == m_rows.end() || it->number != row) {
        it = m_rows.insert(it, Row());
        it->number = row;
    }
    return *it;
}

// A row style wins over a column style, and with neither the cell gets style 0. `column` must be
// at least 1.
quint32 Worksheet::newCellStyle(int row, int column) const
{
    const Row *r = findRow(row);
    if (r && r->style >= 0)
        return quint32(r->style);
    if (size_t(column) <= m_columns.size() && m_columns[column - 1].style >= 0)
        return quint32(m_columns[column - 1].style);
    return 0;
}

// This is the only path that creates cells. It marks the book written even when the cell already
// exists, so any write stops recalculate from trusting the old cached values.
Cell &Worksheet::cellAt(int row, int column)
{
    checkPosition(row, column);
    m_book->markCellsWritten();
    Row &r = rowAt(row);
    auto &cells = r.cells;
    if (cells.empty() || cells.back().column < column) {
        Cell &c = cells.emplace_back();
        c.column = column;
        c.style = newCellStyle(row, column);
        return c;
    }
    auto it = std::lower_bound(cells.begin(), cells.end(), column,
                               [](const Cell &c, int col) { return c.column < col; });
    if (it != cells.end() && it->column == column)
        return *it;
    const quint32 style = newCellStyle(row, column);
    it = cells.insert(it, Cell());
    it->column = column;
    it->style = style;
    return *it;
}

QVariant Worksheet::value(int row, int column) const
{
    const Cell *c = cell(row, column);
    if (!c)
        return {};
    // A formula cell answers with the type of its cached value; an Empty cell and a missing one
    // both give an invalid QVariant.
    switch (c->type) {
    case Cell::Type::Number:
        return c->number;
    case Cell::Type::Text:
    case Cell::Type::Error:
        return c->text;
    case Cell::Type::Boolean:
        return c->number != 0;
    case Cell::Type::Empty:
        break;
    }
    return {};
}

QVariant Worksheet::value(QStringView a1) const
{
    const CellRef r = CellRef::fromName(a1);
    return r.isValid() ? value(r.row, r.column) : QVariant();
}

QString Worksheet::text(int row, int column) const
{
    const Cell *c = cell(row, column);
    if (!c)
        return {};
    // The number format is looked up only for numbers; other types show as they are.
    return displayText(*c,
                       c->type == Cell::Type::Number ? style(row, column).numberFormat : QString(),
                       m_book && m_book->date1904());
}

QString Worksheet::displayText(const Cell &cell, const QString &numberFormat, bool date1904)
{
    switch (cell.type) {
    case Cell::Type::Number: {
        // Under a date format the serial is shown as a day counted from the book's base, with the
        // fraction (the time) dropped. Negative or too large serials fall through to the plain
        // number.
        if (isDateFormat(numberFormat) && cell.number >= 0 && cell.number < 2958466) {
            const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
            return base.addDays(qint64(std::floor(cell.number))).toString(u"dd.MM.yyyy");
        }
        // Otherwise up to 15 significant digits with a decimal comma: 1234.5 shows as "1234,5" and
        // 1e20 as "1e+20".
        QString s = QString::number(cell.number, 'g', 15);
        s.replace(u'.', u',');
        return s;
    }
    case Cell::Type::Text:
    case Cell::Type::Error:
        return cell.text;
    case Cell::Type::Boolean:
        return cell.number != 0 ? QStringLiteral("ИСТИНА") : QStringLiteral("ЛОЖЬ");
    case Cell::Type::Empty:
        break;
    }
    return {};
}

QString Worksheet::formula(int row, int column) const
{
    const Cell *c = cell(row, column);
    // Cells keep formulas in stored form; callers get the local form, or an empty string for a
    // cell without one.
    return c && c->hasFormula() ? FormulaTranslator::toLocal(c->formula) : QString();
}

QString Worksheet::storedFormula(int row, int column) const
{
    const Cell *c = cell(row, column);
    return c ? c->formula : QString();
}

void Worksheet::setValue(int row, int column, const QVariant &value)
{
    // An invalid QVariant clears the cell, and a date becomes whole days from the book's base. A
    // string that starts with '=' and is longer than one character is taken as a local formula,
    // while "=" alone is stored as text.
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        clearContents(row, column);
        break;
    // Booleans are stored as 1 or 0 with the Boolean type, which is how value() and displayText
    // read them back.
    case QMetaType::Bool: {
        Cell &c = cellAt(row, column);
        c.formula.clear();
        c.arrayRange.clear();
        c.metadata = 0;
        c.runs.reset();
        c.text.clear();
        c.type = Cell::Type::Boolean;
        c.number = value.toBool() ? 1 : 0;
        break;
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        setNumber(row, column, value.toDouble());
        break;
    case QMetaType::QDate: {
        const QDate base = m_book && m_book->date1904() ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
        setNumber(row, column, double(base.daysTo(value.toDate())));
        break;
    }
    default: {
        const QString s = value.toString();
        if (s.startsWith(u'=') && s.size() > 1)
            setFormula(row, column, s);
        else
            setText(row, column, s);
    }
    }
}

void Worksheet::setNumber(int row, int column, double value)
{
    Cell &c = cellAt(row, column);
    c.formula.clear();
    c.arrayRange.clear();
    c.metadata = 0;
    c.runs.reset();
    c.text.clear();
    // NaN and infinities are stored as the error #NUM! instead of a number.
    if (std::isfinite(value)) {
        c.type = Cell::Type::Number;
        c.number = value;
    } else {
        c.type = Cell::Type::Error;
        c.text = QStringLiteral("#NUM!");
    }
}

void Worksheet::setText(int row, int column, const QString &text)
{
    Cell &c = cellAt(row, column);
    c.formula.clear();
    c.arrayRange.clear();
    c.metadata = 0;
    c.runs.reset();
    // Empty text keeps the cell and its style but makes it Empty.
    c.type = text.isEmpty() ? Cell::Type::Empty : Cell::Type::Text;
    c.text = text;
}

void Worksheet::setFormula(int row, int column, QStringView localFormula)
{
    setStoredFormula(row, column, FormulaTranslator::toFile(localFormula));
}

void Worksheet::setStoredFormula(int row, int column, const QString &fileFormula)
{
    // A leading '=' is dropped, so "=A1" and "A1" store the same formula; a blank formula clears
    // the cell instead.
    QString f = fileFormula.startsWith(u'=') ? fileFormula.mid(1) : fileFormula;
    if (f.trimmed().isEmpty()) {
        clearContents(row, column);
        return;
    }
    Cell &c = cellAt(row, column);
    c.formula = std::move(f);
    c.arrayRange.clear();
    c.metadata = 0;
    c.runs.reset();
    // The cell has no value until a recalculation computes one.
    c.type = Cell::Type::Empty;
    c.text.clear();
    c.hasCachedValue = false;
}

void Worksheet::clearContents(int row, int column)
{
    // A missing cell stays missing, so clearing creates no cell and does not mark the book
    // written; an existing cell keeps its style.
    if (!cell(row, column))
        return;
    Cell &c = cellAt(row, column);
    c.formula.clear();
    c.arrayRange.clear();
    c.metadata = 0;
    c.runs.reset();
    c.text.clear();
    c.type = Cell::Type::Empty;
    c.hasCachedValue = false;
}

const CellStyle &Worksheet::style(int row, int column) const
{
    const Cell *c = cell(row, column);
    // A missing cell reports the style it would get if it were written.
    return m_book->styles().style(c ? c->style : newCellStyle(row, column));
}

void Worksheet::setStyle(int row, int column, const CellStyle &style)
{
    // The style goes through the book's table by intern, and the cell keeps the id that comes
    // back.
    cellAt(row, column).style = m_book->styles().intern(style);
}

void Worksheet::changeStyle(const CellRange &area, const std::function<void(CellStyle &)> &change)
{
    if (!area.isValid())
        throw Error(ErrorCode::Document, QStringLiteral("Неверный диапазон ячеек."));
    // Most cells of an area share a few formats: change each distinct one once.
    QHash<quint32, quint32> done;
    StyleTable &styles = m_book->styles();
    for (int r = area.first.row; r <= area.last.row; ++r) {
        for (int col = area.first.column; col <= area.last.column; ++col) {
            // cellAt creates every cell of the area, so a large area makes that many cells.
            Cell &c = cellAt(r, col);
            // Example: 500 cells sharing style 3 call `change` once; the other 499 take the id
            // stored for 3.
            const auto it = done.constFind(c.style);
            if (it != done.constEnd()) {
                c.style = *it;
                continue;
            }
            CellStyle s = styles.style(c.style);
            change(s);
            const quint32 id = styles.intern(s);
            done.insert(c.style, id);
            c.style = id;
        }
    }
}

Range Worksheet::range(int row1, int column1, int row2, int column2)
{
    return range(CellRange(row1, column1, row2, column2));
}

Range Worksheet::range(const CellRange &area)
{
    if (!area.isValid())
        throw Error(ErrorCode::Document, QStringLiteral("Неверный диапазон ячеек."));
    return Range(this, area);
}

Range Worksheet::range(QStringView a1)
{
    const CellRange area = CellRange::fromName(a1);
    if (!area.isValid())
        throw Error(ErrorCode::Document, QStringLiteral("Неверный адрес диапазона: «%1».").arg(a1));
    return Range(this, area);
}

// --- rows and columns

double Worksheet::rowHeight(int row) const
{
    // A row with a negative height, or no row at all, has the sheet's default height.
    const Row *r = findRow(row);
    if (r && r->height >= 0)
        return r->height;
    return m_defaultRowHeight;
}

bool Worksheet::hasCustomHeight(int row) const
{
    const Row *r = findRow(row);
    return r && r->customHeight;
}

void Worksheet::setRowHeight(int row, double points)
{
    checkPosition(row, 1);
    Row &r = rowAt(row);
    // The height is clamped to 0–409 points and marked custom.
    r.height = std::clamp(points, 0.0, 409.0);
    r.customHeight = true;
}

double Worksheet::defaultColumnWidth() const
{
    // An explicit default width wins over the derived one.
    if (m_defaultColumnWidth > 0)
        return m_defaultColumnWidth;
    // The spreadsheet's rule: base width plus padding of 5 pixels, in characters.
    const double mdw = FontModel::maxDigitWidth(m_book->styles().defaultFont());
    // Rounded down to 1/256 of a character. Example: base 8 and a 7 px digit give (56 + 5) / 7 =
    // 8.714…; × 256 = 2230.9, truncated to 2230; / 256 = 8.7109375.
    return std::trunc((baseColumnWidth * mdw + 5) / mdw * 256) / 256;
}

double Worksheet::columnWidth(int column) const
{
    if (column >= 1 && size_t(column) <= m_columns.size() && m_columns[column - 1].width >= 0)
        return m_columns[column - 1].width;
    return defaultColumnWidth();
}

void Worksheet::setColumnWidth(int column, double width)
{
    checkPosition(1, column);
    // The column list grows to reach the column, and the entries added on the way keep their
    // default values.
    if (size_t(column) > m_columns.size())
        m_columns.resize(column);
    m_columns[column - 1].width = std::clamp(width, 0.0, 255.0);
}

void Worksheet::moveRows(int at, int count)
{
    // Renumbers rows and page breaks for `count` rows inserted (positive) or deleted (negative) at
    // `at`; merges and references are left to the callers. Example: at 5 with count -2 erases rows
    // 5 and 6, and row 7 becomes 5.
    auto from = std::lower_bound(m_rows.begin(), m_rows.end(), at, rowBefore);
    if (count < 0) {
        const auto end = std::lower_bound(from, m_rows.end(), at - count, rowBefore);
        from = m_rows.erase(from, end);
    }
    for (auto it = from; it != m_rows.end(); ++it)
        it->number += count;
    // Rows pushed past the edge of the sheet are lost, as in the spreadsheet.
    while (!m_rows.empty() && m_rows.back().number > CellRef::MaxRow)
        m_rows.pop_back();
    // A break belongs to the row below it: it moves with that row, and when
    // that row is deleted it stays above the first row that follows.
    QList<int> breaks;
    // Example, deleting rows 5 and 6: a break after row 6 (below is 7) becomes a break after 4. A
    // break after row 5, whose row below is deleted, also lands after 4. Inserting 2 rows at 3
    // moves a break after row 4 to after row 6.
    for (int last : std::as_const(m_rowBreaks)) {
        int below = last + 1;
        if (below >= at)
            below = count > 0 ? below + count : std::max(at, below + count);
        // Breaks that end up above row 1 or after the last sheet row are dropped; two that meet
        // are made one by setRowBreaks.
        if (below - 1 >= 1 && below - 1 < CellRef::MaxRow)
            breaks.append(below - 1);
    }
    setRowBreaks(breaks);
}

void Worksheet::setRowBreaks(const QList<int> &lastRowsOfPages)
{
    QList<int> breaks;
    for (int last : lastRowsOfPages) {
        // A break lies after a row, so there is none after the last sheet row. The list is kept
        // sorted and without duplicates.
        if (last >= 1 && last < CellRef::MaxRow)
            breaks.append(last);
    }
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    m_rowBreaks = breaks;
}

void Worksheet::insertRows(int row, int count)
{
    if (count <= 0)
        return;
    checkPosition(row, 1);
    // Refused before any change when the last row with content or a style would pass the sheet's
    // edge. Rows that hold only a height can still be pushed off and dropped by moveRows.
    if (lastRow() + count > CellRef::MaxRow)
        throw Error(ErrorCode::Document,
                    QStringLiteral("Нельзя вставить строки: данные выйдут за край листа."));
    m_book->markCellsWritten();
    moveRows(row, count);
    // An inserted row takes the format of the row above, as in the spreadsheet.
    const Row above = row > 1 ? formatOfRow(row - 1) : Row();
    // `above` is taken after moveRows; row - 1 lies above the insert and has not moved. Inserting
    // at row 1 copies nothing.
    if (hasFormat(above)) {
        // The block is free now: the rows below moved on.
        auto it = std::lower_bound(m_rows.begin(), m_rows.end(), row, rowBefore);
        // The rows row to row + count - 1 are empty after the move, so count copies fit at the
        // sorted place and are then renumbered.
        it = m_rows.insert(it, size_t(count), above);
        for (int i = 0; i < count; ++i)
            it[i].number = row + i;
    }
    // A merge starting at or below `row` moves down whole; one that spans the insert point grows
    // by `count`.
    for (CellRange &m : m_merges) {
        if (m.first.row >= row) {
            m.first.row += count;
            m.last.row += count;
        } else if (m.last.row >= row) {
            m.last.row += count;
        }
    }
    // The merge index is stale once merge rows change, and mergesNear rebuilds it.
    m_mergeIndexValid = false;
    m_book->rowsMoved(this, row, count);
}

Worksheet::Row Worksheet::formatOfRow(int row) const
{
    Row format;
    const Row *found = findRow(row);
    if (!found)
        return format;
    // Only formatting is copied: the height only if it is custom, the row style, and the cells
    // with a non-zero style, without their values.
    format.height = found->customHeight ? found->height : -1;
    format.customHeight = found->customHeight;
    format.style = found->style;
    for (const Cell &c : found->cells) {
        if (c.style != 0) {
            Cell &n = format.cells.emplace_back();
            n.column = c.column;
            n.style = c.style;
        }
    }
    return format;
}

void Worksheet::giveRowFormat(int row, const Row &format)
{
    // With nothing to keep, the target row is removed, cells included. Otherwise it is replaced
    // whole by the format, so its former values are gone.
    const bool anything = hasFormat(format);
    auto it = std::lower_bound(m_rows.begin(), m_rows.end(), row, rowBefore);
    const bool exists = it != m_rows.end() && it->number == row;
    if (!anything) {
        if (exists)
            m_rows.erase(it);
        return;
    }
    if (!exists)
        it = m_rows.insert(it, Row());
    *it = format;
    it->number = row;
}

void Worksheet::copyRowFormat(int from, int to)
{
    checkPosition(to, 1);
    m_book->markCellsWritten();
    giveRowFormat(to, formatOfRow(from));
}

void Worksheet::deleteRows(int row, int count)
{
    if (count <= 0)
        return;
    checkPosition(row, 1);
    m_book->markCellsWritten();
    moveRows(row, -count);
    const int end = row + count;
    QList<CellRange> kept;
    kept.reserve(m_merges.size());
    // A merge wholly inside the deleted rows goes; an edge inside them moves to the block's
    // border. Example, deleting rows 5–7: rows 3–6 become 3–4 and rows 6–9 become 5–6. A merge
    // left one cell big is dropped.
    for (CellRange m : std::as_const(m_merges)) {
        if (m.first.row >= row && m.last.row < end)
            continue;
        m.first.row
            = m.first.row < row ? m.first.row : (m.first.row >= end ? m.first.row - count : row);
        m.last.row
            = m.last.row < row ? m.last.row : (m.last.row >= end ? m.last.row - count : row - 1);
        if (m.first == m.last)
            continue;
        kept.append(m);
    }
    m_merges = std::move(kept);
    m_mergeIndexValid = false;
    m_book->rowsMoved(this, row, -count);
}

// --- merges

void Worksheet::buildMergeIndex() const
{
    // Groups merge indices by first row and records the tallest merge, which bounds how far above
    // a row a merge holding it can start.
    m_mergesByFirstRow.clear();
    m_tallestMerge = 1;
    for (int i = 0; i < int(m_merges.size()); ++i) {
        const CellRange &m = m_merges.at(i);
        m_mergesByFirstRow[m.first.row].append(i);
        m_tallestMerge = std::max(m_tallestMerge, m.last.row - m.first.row + 1);
    }
    m_mergeIndexValid = true;
}

QList<int> Worksheet::mergesNear(int first, int last) const
{
    if (!m_mergeIndexValid)
        buildMergeIndex();
    QList<int> out;
    // A merge can cover row `first` only if it starts at most tallest - 1 rows above it. Example:
    // tallest 3 and rows 10–12 return the merges starting at rows 8 to 12, as candidates for the
    // caller to test. They come grouped by first row, not in list order.
    for (auto it = m_mergesByFirstRow.lower_bound(first - m_tallestMerge + 1);
         it != m_mergesByFirstRow.end() && it->first <= last; ++it)
        out.append(it->second);
    return out;
}

void Worksheet::merge(const CellRange &area)
{
    if (!area.isValid())
        throw Error(ErrorCode::Document, QStringLiteral("Неверный диапазон ячеек."));
    // Every merge overlapping the area is removed first, so merges never overlap. A one-cell area
    // only unmerges.
    unmerge(area);
    if (area.first == area.last)
        return;
    m_merges.append(area);
    // A valid index is updated in place; a stale one is rebuilt in full on the next lookup anyway.
    if (m_mergeIndexValid) {
        m_mergesByFirstRow[area.first.row].append(int(m_merges.size()) - 1);
        m_tallestMerge = std::max(m_tallestMerge, area.last.row - area.first.row + 1);
    }
}

void Worksheet::unmerge(const CellRange &area)
{
    QList<int> hits;
    for (int i : mergesNear(area.first.row, area.last.row)) {
        if (m_merges.at(i).intersects(area))
            hits.append(i);
    }
    if (hits.isEmpty())
        return;
    // Removal goes from the highest index down, so each removal leaves the lower indices where
    // they are.
    std::sort(hits.begin(), hits.end(), std::greater<int>());
    for (int i : hits)
        m_merges.removeAt(i);
    m_mergeIndexValid = false;
}

std::optional<CellRange> Worksheet::mergedAreaAt(int row, int column) const
{
    // The earliest merge holding the cell, as a walk over the list finds it.
    int found = -1;
    for (int i : mergesNear(row, row)) {
        if (m_merges.at(i).contains({row, column}) && (found < 0 || i < found))
            found = i;
    }
    if (found < 0)
        return std::nullopt;
    return m_merges.at(found);
}

// --- used range

int Worksheet::lastRow() const
{
    // The last row with a cell that has content or a non-zero style. Rows with only a height or a
    // row style do not count, and an empty sheet gives 0.
    for (auto it = m_rows.rbegin(); it != m_rows.rend(); ++it) {
        const auto &cells = it->cells;
        if (std::any_of(cells.begin(), cells.end(),
                        [](const Cell &c) { return !c.isBlank() || c.style != 0; }))
            return it->number;
    }
    return 0;
}

int Worksheet::lastColumn() const
{
    // Each row is scanned from its end and stops at its last cell with content or a style; the
    // largest such column over all rows wins.
    int last = 0;
    for (const Row &r : m_rows) {
        for (auto it = r.cells.rbegin(); it != r.cells.rend(); ++it) {
            if (!it->isBlank() || it->style != 0) {
                last = std::max(last, it->column);
                break;
            }
        }
    }
    return last;
}

CellRange Worksheet::usedRange() const
{
    const int rows = lastRow();
    const int cols = lastColumn();
    // An empty sheet reports A1 as its used range, never an empty range.
    if (rows == 0 || cols == 0)
        return CellRange(1, 1, 1, 1);
    return CellRange(1, 1, rows, cols);
}

// --- printing

static const QString printAreaName = QStringLiteral("_xlnm.Print_Area");

void Worksheet::setPrintArea(const CellRange &area)
{
    if (!area.isValid())
        throw Error(ErrorCode::Document, QStringLiteral("Неверная область печати."));
    // The print area is the defined name _xlnm.Print_Area scoped to this sheet's index, set as an
    // absolute, sheet-qualified area built by FormulaLexer::refText.
    const int index = m_book->indexOf(this);
    FormulaToken t;
    t.type = FormulaToken::Ref;
    t.kind = FormulaToken::Area;
    t.hasSheet = true;
    t.sheet = m_name;
    t.row1 = area.first.row;
    t.col1 = area.first.column;
    t.row2 = area.last.row;
    t.col2 = area.last.column;
    t.absRow1 = t.absRow2 = t.absCol1 = t.absCol2 = true;
    const QString formula = FormulaLexer::refText(t);
    // An existing print area of this sheet, matched case-insensitively, is overwritten; otherwise
    // a new name is appended.
    for (DefinedName &n : m_book->definedNames()) {
        if (n.localSheet == index && n.name.compare(printAreaName, Qt::CaseInsensitive) == 0) {
            n.formula = formula;
            return;
        }
    }
    m_book->definedNames().append({printAreaName, index, formula, {}});
}

void Worksheet::clearPrintArea()
{
    const int index = m_book->indexOf(this);
    m_book->definedNames().removeIf([&](const DefinedName &n) {
        return n.localSheet == index && n.name.compare(printAreaName, Qt::CaseInsensitive) == 0;
    });
}

std::optional<CellRange> Worksheet::printArea() const
{
    const int index = m_book->indexOf(this);
    for (const DefinedName &n : m_book->definedNames()) {
        if (n.localSheet != index || n.name.compare(printAreaName, Qt::CaseInsensitive) != 0)
            continue;
        // Only the first usable cell or area reference counts, so a print area of several ranges
        // reports its first one.
        const auto tokens = FormulaLexer::tokenize(n.formula, FormulaForm::File);
        for (const FormulaToken &t : tokens) {
            if (t.type == FormulaToken::Ref && !t.refError
                && (t.kind == FormulaToken::Area || t.kind == FormulaToken::Cell))
                return CellRange(t.row1, t.col1, t.row2, t.col2);
        }
    }
    return std::nullopt;
}

// --- fitting

double Worksheet::requiredHeight(int row, int column, double widthChars) const
{
    // Zero for a missing cell or one that shows no text. Otherwise it is the height of the
    // displayed text in the cell's font and wrap setting, at the width converted to pixels with
    // the default font's digit width.
    const Cell *c = cell(row, column);
    if (!c)
        return 0;
    const QString s = text(row, column);
    if (s.isEmpty())
        return 0;
    const CellStyle &st = m_book->styles().style(c->style);
    const double mdw = FontModel::maxDigitWidth(m_book->styles().defaultFont());
    const double widthPx = FontModel::columnPixels(widthChars, mdw);
    return FontModel::textHeight(s, st.font, st.wrap, widthPx);
}

void Worksheet::autoFitRows(int first, int last)
{
    // Only rows that exist are fitted; missing rows already have the default height.
    for (auto it = std::lower_bound(m_rows.begin(), m_rows.end(), first, rowBefore);
         it != m_rows.end() && it->number <= last; ++it) {
        Row &row = *it;
        const int r = row.number;
        double height = 0;
        bool any = false;
        for (const Cell &c : row.cells) {
            if (c.type == Cell::Type::Empty)
                continue;
            // Cells inside a merge are left to autoFit, which gives the merge's height to its
            // first row.
            if (mergedAreaAt(r, c.column))
                continue;
            any = true;
            height = std::max(height, requiredHeight(r, c.column, columnWidth(c.column)));
        }
        // A row with nothing to measure drops back to the default height and loses its custom
        // flag.
        if (!any) {
            row.height = -1;
            row.customHeight = false;
            continue;
        }
        // The height is never lower than the default row height, and it is marked custom so that
        // it is kept.
        row.height = std::max(height, m_defaultRowHeight);
        row.customHeight = true;
    }
}

void Worksheet::autoFit(const CellRange &area)
{
    if (!area.isValid())
        throw Error(ErrorCode::Document, QStringLiteral("Неверный диапазон ячеек."));
    autoFitRows(area.first.row, area.last.row);
    // Only the merges near the area, in list order: merges that share rows
    // grow them in turn.
    QList<int> near = mergesNear(area.first.row, area.last.row);
    // Sorted into list order, because mergesNear returns them grouped by first row.
    std::sort(near.begin(), near.end());
    for (int i : std::as_const(near)) {
        const CellRange m = m_merges.at(i);
        // A merge is fitted only when its top-left cell lies inside the area.
        if (!area.contains(m.first))
            continue;
        double width = 0;
        for (int col = m.first.column; col <= m.last.column; ++col)
            width += columnWidth(col);
        // Heights are read after autoFitRows, so the fitted heights of the merge's rows count, and
        // heights already raised by an earlier merge count as well.
        double height = 0;
        for (int r = m.first.row; r <= m.last.row; ++r)
            height += rowHeight(r);
        // The shortfall goes onto the merge's first row. Example: a merge over two rows of 15
        // points that needs 40 gets its first row raised to 25.
        const double need = requiredHeight(m.first.row, m.first.column, width);
        if (need > height)
            setRowHeight(m.first.row, rowHeight(m.first.row) + need - height);
    }
}

} // namespace ruvo::office
