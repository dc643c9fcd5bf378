/*
 * Keeps the estimate's undo entries in a ReturnAction table on the local connection, where the
 * highest _id is the newest entry. Each record method appends an entry: deletions, edits and
 * clipboard rows store the row's cells, and row places go in MouseDownRow and MouseUpRow. Copy and
 * cut entries also serve as the clipboard. rowsInserted shifts the stored places after rows are
 * inserted, so later undos still reach the same rows. undo removes the newest entry, or every cut
 * entry at once, and replays it on the grid. m_enabled and m_hint hold the undo button's state and
 * are set by recorded or by refreshButton from the newest entry's hint.
 */
#include "core/estimate/UndoJournal.h"

#include "core/common/SqlText.h"
#include "core/data/LocalConnection.h"
#include "core/data/SqliteDatabase.h"
#include "core/estimate/EstimateGrid.h"

#include <algorithm>

namespace ruvo {

namespace {

// The table's layout; reset compares the stored CREATE statement with this text.
const char kColumns[] = "(_id INTEGER PRIMARY KEY AUTOINCREMENT,numpos TEXT,edras TEXT,nameras "
                        "TEXT,edizm TEXT,kolvo TEXT,price TEXT,summa TEXT,idRas TEXT,NamePrice "
                        "TEXT,KoefBrig TEXT,_action TEXT,MouseDownRow TEXT,MouseUpRow TEXT,hint "
                        "TEXT);";

// Grid cells 1 to 9 in the journal's column order.
const char kRowColumns[] = "edras, nameras, edizm, kolvo, price, summa, idRas, KoefBrig, NamePrice";

// Every statement is built as text, so each value goes through these quoting helpers.
QString q(const QString &value)
{
    return quoted(value);
}

QString q(int value)
{
    return quoted(QString::number(value));
}

QString q(UndoAction action)
{
    return quoted(UndoJournal::actionText(action));
}

// Grid columns colNumRasDoc to colNamePrice in order; this order must match kRowColumns, and the
// position number is not stored.
QString rowValues(const EstimateRow &row)
{
    QStringList values;
    for (int c = colNumRasDoc; c <= colNamePrice; ++c)
        values.append(q(row.cell(c)));
    return values.join(QStringLiteral(", "));
}

// The reverse of rowValues; the names are in kRowColumns order, and the row's other cells keep
// their defaults.
EstimateRow rowFrom(const QueryResult &r, qsizetype i)
{
    static const char *const names[] = {"edras", "nameras", "edizm",    "kolvo",    "price",
                                        "summa", "idRas",   "KoefBrig", "NamePrice"};
    EstimateRow row;
    for (int c = colNumRasDoc; c <= colNamePrice; ++c)
        row.cell(c) = r.value(i, QLatin1String(names[c - colNumRasDoc]));
    return row;
}

// A row index as the journal holds it; false for anything but a whole
// number from 0 on.
bool readIndex(const QString &text, int *index)
{
    bool ok = false;
    // An empty, NULL, non-numeric or negative value is refused, which makes the entry bad when
    // undo reads it.
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < 0)
        return false;
    *index = v;
    return true;
}

// Copy and cut entries, the rows the clipboard holds.
const QString kClipboard
    = QStringLiteral("(_action=%1 or _action=%2)").arg(q(UndoAction::Copy), q(UndoAction::Cut));

} // namespace

UndoJournal::UndoJournal(LocalConnection &connection) : m_connection(connection) { }

QString UndoJournal::actionText(UndoAction action)
{
    switch (action) {
    case UndoAction::Add:
        return QStringLiteral("add");
    case UndoAction::Insert:
        return QStringLiteral("insert");
    case UndoAction::Delete:
        return QStringLiteral("delete");
    case UndoAction::Move:
        return QStringLiteral("move");
    case UndoAction::Edit:
        return QStringLiteral("edit");
    case UndoAction::Cut:
        return QStringLiteral("cut");
    case UndoAction::Copy:
        return QStringLiteral("copy");
    case UndoAction::Other:
        break;
    }
    return QString();
}

UndoAction UndoJournal::actionFrom(const QString &text)
{
    // Any unknown or empty text, including a NULL action, maps to Other.
    for (UndoAction a : {UndoAction::Add, UndoAction::Insert, UndoAction::Delete, UndoAction::Move,
                         UndoAction::Edit, UndoAction::Cut, UndoAction::Copy})
        if (text == actionText(a))
            return a;
    return UndoAction::Other;
}

QString UndoJournal::badEntryMessage()
{
    return QStringLiteral("Действие не может быть отменено: запись журнала повреждена. Запись "
                          "удалена из журнала.");
}

// Every access goes through db(), so the table exists even after the connection has been reopened
// on another file.
SqliteDatabase &UndoJournal::db()
{
    SqliteDatabase &db = m_connection.db();
    // The connection may have been reopened on another file since.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ReturnAction ") + QLatin1String(kColumns));
    return db;
}

void UndoJournal::reset()
{
    SqliteDatabase &db = m_connection.db();
    const QString create = QStringLiteral("CREATE TABLE ReturnAction ") + QLatin1String(kColumns);
    // An empty journal of the current layout is already what a reset makes;
    // remaking it would only write the file at every start.
    const QueryResult made = db.query(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name='ReturnAction'"));
    // The stored statement is compared with a semicolon added, because kColumns ends with one and
    // the stored text is taken without it.
    if (!made.isEmpty() && made.rows.first().first() + QLatin1Char(';') == create
        && db.query(QStringLiteral("SELECT 1 FROM ReturnAction LIMIT 1")).isEmpty())
        return;
    // Otherwise every entry is dropped, clipboard rows included, and an empty table of the current
    // layout is made.
    db.exec(QStringLiteral("DROP TABLE IF EXISTS ReturnAction"));
    db.exec(create);
}

// The button takes the new entry's hint without a query.
void UndoJournal::recorded(const QString &hint)
{
    m_hint = hint;
    m_enabled = true;
}

void UndoJournal::refreshButton()
{
    const QueryResult last
        = db().query(QStringLiteral("SELECT hint FROM ReturnAction ORDER BY _id DESC LIMIT 1"));
    // An empty journal disables the button; a non-empty one only updates the hint and leaves
    // m_enabled as it was, and a NULL hint becomes an empty string.
    if (last.isEmpty()) {
        m_enabled = false;
        m_hint = defaultHint();
    } else {
        m_hint = last.rows.first().first();
        if (m_hint.isNull())
            m_hint = QLatin1String("");
    }
}

int UndoJournal::entryCount()
{
    return db().scalar(QStringLiteral("SELECT count(*) FROM ReturnAction")).toInt();
}

void UndoJournal::recordAdd(int row)
{
    // A negative row is stored as NULL, and undo then takes the grid's last row.
    db().exec(
        QStringLiteral("INSERT INTO ReturnAction (_action, MouseDownRow, hint) values(%1, %2, %3);")
            .arg(q(UndoAction::Add), row >= 0 ? q(row) : QStringLiteral("NULL"), q(hintAdd())));
    recorded(hintAdd());
}

void UndoJournal::recordInsert(int row)
{
    db().exec(
        QStringLiteral("INSERT INTO ReturnAction (_action, MouseDownRow, hint) values(%1, %2, %3);")
            .arg(q(UndoAction::Insert), q(row), q(hintInsert())));
    recorded(hintInsert());
}

void UndoJournal::recordDelete(const EstimateRow &row, int index)
{
    db().exec(
        QStringLiteral("INSERT INTO ReturnAction (") + QLatin1String(kRowColumns)
        + QStringLiteral(", _action, MouseDownRow, hint) values(") + rowValues(row)
        + QStringLiteral(", %1, %2, %3);").arg(q(UndoAction::Delete), q(index), q(hintDelete())));
    recorded(hintDelete());
}

void UndoJournal::recordMove(int source, int target)
{
    db().exec(QStringLiteral("INSERT INTO ReturnAction (MouseDownRow, MouseUpRow, _action, hint) "
                             "values(%1, %2, %3, %4);")
                  .arg(q(source), q(target), q(UndoAction::Move), q(hintMove())));
    recorded(hintMove());
}

void UndoJournal::recordEdit(const EstimateRow &before, int index, int column)
{
    // The price column gets the price hint; every other column gets the quantity hint.
    const QString hint = column == colPriceDoc ? hintPrice() : hintQuantity();
    // The whole row before the edit is stored, with the row in MouseDownRow and the edited column
    // in MouseUpRow.
    db().exec(QStringLiteral("INSERT INTO ReturnAction (") + QLatin1String(kRowColumns)
              + QStringLiteral(", _action, MouseDownRow, MouseUpRow, hint) values(")
              + rowValues(before)
              + QStringLiteral(", %1, %2, %3, %4);")
                    .arg(q(UndoAction::Edit), q(index), q(column), q(hint)));
    recorded(hint);
}

// For example, with entries 1 edit, 2 cut, 3 delete and 4 copy, the last cut is 2, so entry 1 goes
// first, then entries 2 and 4 go; only entry 3 remains.
void UndoJournal::replaceClipboard(SqliteDatabase &db)
{
    // Rows removed by an earlier cut can no longer come back once its entries
    // go, so entries older than it would point at the wrong rows.
    const QString lastCut = db.scalar(QStringLiteral("SELECT max(_id) FROM ReturnAction WHERE "
                                                     "_action=")
                                      + q(UndoAction::Cut));
    // With no cut entry the max is empty, and no older entry is removed.
    if (!lastCut.isEmpty()) {
        db.exec(QStringLiteral("DELETE FROM ReturnAction WHERE _id<") + q(lastCut)
                + QStringLiteral(" and not ") + kClipboard);
    }
    db.exec(QStringLiteral("DELETE FROM ReturnAction WHERE _action=") + q(UndoAction::Copy)
            + QStringLiteral(" or _action=") + q(UndoAction::Cut));
}

void UndoJournal::recordCut(const QList<std::pair<int, EstimateRow>> &rows)
{
    SqliteDatabase &d = db();
    Transaction tx(d);
    replaceClipboard(d);
    // One entry per cut row, holding its place from before the cut; undo restores them all
    // together.
    for (const auto &[index, row] : rows) {
        d.exec(QStringLiteral("INSERT INTO ReturnAction (") + QLatin1String(kRowColumns)
               + QStringLiteral(", _action, hint, MouseDownRow) values(") + rowValues(row)
               + QStringLiteral(", %1, %2, %3);").arg(q(UndoAction::Cut), q(hintCut()), q(index)));
    }
    tx.commit();
    recorded(hintCut());
}

void UndoJournal::recordCopy(const QList<EstimateRow> &rows)
{
    SqliteDatabase &d = db();
    Transaction tx(d);
    replaceClipboard(d);
    for (const EstimateRow &row : rows) {
        // Copy entries carry no place and an empty hint.
        d.exec(QStringLiteral("INSERT INTO ReturnAction (") + QLatin1String(kRowColumns)
               + QStringLiteral(", _action, hint) values(") + rowValues(row)
               + QStringLiteral(", %1, %2);").arg(q(UndoAction::Copy), q(QString())));
    }
    tx.commit();
    // A copy never enables the button; when it is enabled, its hint is reread because the newest
    // entry is now the copy.
    if (m_enabled)
        refreshButton();
}

// After count rows are inserted at index, this rewrites the stored places that lie at or below the
// inserted block.
void UndoJournal::rowsInserted(int index, int count)
{
    if (count <= 0)
        return;
    SqliteDatabase &d = db();
    // Entries are read newest first, in the order undo would replay them.
    const QueryResult r = d.query(QStringLiteral("SELECT _id, _action, MouseDownRow, MouseUpRow "
                                                 "FROM ReturnAction ORDER BY _id DESC"));
    QStringList updates;
    const auto moveTo = [&](qsizetype i, const char *column, int row) {
        updates.append(
            QStringLiteral("UPDATE ReturnAction SET %1=%2 WHERE _id=%3")
                .arg(QLatin1String(column), q(row), q(r.value(i, QStringLiteral("_id")))));
    };
    // Entries are undone newest first, each on the grid the newer ones leave
    // behind: `at` follows the inserted block through those grids. A row
    // that comes back next to the block goes back above it.
    int at = index;
    bool cutDone = false;
    for (qsizetype i = 0; i < r.size(); ++i) {
        const UndoAction action = UndoJournal::actionFrom(r.value(i, QStringLiteral("_action")));
        int down = 0;
        int up = 0;
        const bool hasDown = readIndex(r.value(i, QStringLiteral("MouseDownRow")), &down);
        const bool hasUp = readIndex(r.value(i, QStringLiteral("MouseUpRow")), &up);
        if (action == UndoAction::Edit) {
            // An edited row at or below the block moves down by count: with 2 rows inserted at 5,
            // an edit at 7 becomes 9 and an edit at 3 stays.
            if (hasDown && down >= at)
                moveTo(i, "MouseDownRow", down + count);
        } else if (action == UndoAction::Insert || action == UndoAction::Add) {
            // Its undo removes the row it made.
            if (hasDown && down >= at)
                moveTo(i, "MouseDownRow", down + count);
            else if (hasDown)
                --at;
        } else if (action == UndoAction::Delete) {
            // A deleted row comes back at its place; one at or above the block's position goes
            // back above it and pushes the block down by one, and only rows strictly below it
            // shift.
            if (hasDown && down > at)
                moveTo(i, "MouseDownRow", down + count);
            else if (hasDown)
                ++at;
        } else if (action == UndoAction::Move) {
            // The row stands at `up` and goes back to `down`.
            if (hasDown && hasUp) {
                if (up >= at)
                    moveTo(i, "MouseUpRow", up + count);
                // The block's position once the moved row is taken out of up.
                const int without = up < at ? at - 1 : at;
                if (down > without)
                    moveTo(i, "MouseDownRow", down + count);
                // The block's position after the row goes back to down. For example, with the
                // block at 5 and up 2, down 8: without is 4, down becomes 8 plus count, and at
                // stays 4.
                at = down <= without ? without + 1 : without;
            }
        } else if (action == UndoAction::Cut && !cutDone) {
            // All cut rows come back at once, at their places before the cut.
            cutDone = true;
            QList<std::pair<int, qsizetype>> rows;
            // Every cut entry from here on is gathered, because undo restores them in one step;
            // cutDone makes sure only the first cut met is handled.
            for (qsizetype j = i; j < r.size(); ++j) {
                int row = 0;
                if (UndoJournal::actionFrom(r.value(j, QStringLiteral("_action")))
                        == UndoAction::Cut
                    && readIndex(r.value(j, QStringLiteral("MouseDownRow")), &row))
                    rows.append({row, j});
            }
            // Places are sorted ascending, and each one at or above the block pushes it down: with
            // the block at 3 and cut rows 1 and 4, at becomes 4 and then 5.
            std::sort(rows.begin(), rows.end());
            for (const auto &[row, j] : std::as_const(rows)) {
                if (row <= at)
                    ++at;
            }
            for (const auto &[row, j] : std::as_const(rows)) {
                if (row >= at)
                    moveTo(j, "MouseDownRow", row + count);
            }
        }
    }
    // With nothing to shift, no transaction is opened.
    if (updates.isEmpty())
        return;
    // The updates are applied after the scan, so the scan reads only the values as they were
    // before.
    Transaction tx(d);
    for (const QString &u : std::as_const(updates))
        d.exec(u);
    tx.commit();
}

void UndoJournal::clipboardPasted()
{
    // Once pasted, cut entries become copies with no place and no hint: undo can no longer put
    // them back, but they stay on the clipboard.
    db().exec(QStringLiteral("UPDATE ReturnAction SET _action=%1, hint=%2, MouseDownRow=NULL "
                             "WHERE _action=%3")
                  .arg(q(UndoAction::Copy), q(QString()), q(UndoAction::Cut)));
    refreshButton();
}

void UndoJournal::dropPositional()
{
    SqliteDatabase &d = db();
    Transaction tx(d);
    // Every entry that refers to a row place is removed, including those with a NULL action; cut
    // entries become copies, so only the clipboard is left.
    d.exec(QStringLiteral("DELETE FROM ReturnAction WHERE _action IS NULL or not ") + kClipboard);
    d.exec(QStringLiteral("UPDATE ReturnAction SET _action=%1, hint=%2, MouseDownRow=NULL WHERE "
                          "_action=%3")
               .arg(q(UndoAction::Copy), q(QString()), q(UndoAction::Cut)));
    tx.commit();
    refreshButton();
}

QList<EstimateRow> UndoJournal::clipboardRows()
{
    // Clipboard rows come back in the order they were recorded.
    const QueryResult r = db().query(QStringLiteral("SELECT ") + QLatin1String(kRowColumns)
                                     + QStringLiteral(" FROM ReturnAction WHERE ") + kClipboard
                                     + QStringLiteral(" ORDER BY _id"));
    QList<EstimateRow> rows;
    rows.reserve(r.size());
    for (qsizetype i = 0; i < r.size(); ++i)
        rows.append(rowFrom(r, i));
    return rows;
}

bool UndoJournal::hasClipboard()
{
    return db().scalar(QStringLiteral("SELECT count(*) FROM ReturnAction WHERE ") + kClipboard)
               .toInt()
        > 0;
}

EstimateChange UndoJournal::undo(EstimateGrid &grid)
{
    EstimateChange change;
    SqliteDatabase &d = db();
    const QueryResult last = d.query(QStringLiteral("SELECT * FROM ReturnAction ORDER BY _id DESC "
                                                    "LIMIT 1"));
    if (last.isEmpty()) {
        refreshButton();
        return change;
    }
    const QString id = last.value(0, QStringLiteral("_id"));
    const UndoAction action = actionFrom(last.value(0, QStringLiteral("_action")));
    // The row count bounds the stored places; a place past the end makes the entry bad.
    const int count = grid.rowCount();
    bool bad = false;
    // Entries to remove: this one, or every row of a cut.
    QString removeWhere = QStringLiteral("_id=") + q(id);

    if (action == UndoAction::Delete) {
        int r = 0;
        if (readIndex(last.value(0, QStringLiteral("MouseDownRow")), &r))
            change = grid.restoreRows({{r, rowFrom(last, 0)}});
        else
            bad = true;
    } else if (action == UndoAction::Cut) {
        // All cut entries are restored in one restoreRows call; if any lacks a valid place, none
        // is restored, yet all are removed.
        const QueryResult cut = d.query(QStringLiteral("SELECT * FROM ReturnAction WHERE _action=")
                                        + q(UndoAction::Cut) + QStringLiteral(" ORDER BY _id"));
        QList<std::pair<int, EstimateRow>> rows;
        for (qsizetype i = 0; i < cut.size() && !bad; ++i) {
            int r = 0;
            if (readIndex(cut.value(i, QStringLiteral("MouseDownRow")), &r))
                rows.append({r, rowFrom(cut, i)});
            else
                bad = true;
        }
        if (!bad)
            change = grid.restoreRows(rows);
        removeWhere = QStringLiteral("_action=") + q(UndoAction::Cut);
    } else if (action == UndoAction::Move) {
        int from = 0;
        int to = 0;
        // Undoing a move takes the row now at up back to down; both places must lie within the
        // grid.
        if (readIndex(last.value(0, QStringLiteral("MouseUpRow")), &from)
            && readIndex(last.value(0, QStringLiteral("MouseDownRow")), &to) && from < count
            && to < count) {
            change = grid.MoveRowDoc(from, to, UndoMode::Undoing);
        } else {
            bad = true;
        }
    } else if (action == UndoAction::Insert) {
        int r = 0;
        // Undoing an insert selects the inserted row and deletes it in Undoing mode.
        if (readIndex(last.value(0, QStringLiteral("MouseDownRow")), &r) && r < count) {
            grid.selectCell(r, colNameRabDoc);
            change = grid.DeleteRowDoc(UndoMode::Undoing);
        } else {
            bad = true;
        }
    } else if (action == UndoAction::Add) {
        // An entry without its place is the last row's.
        int r = count - 1;
        // An empty place means the last row; on an empty grid r is -1, nothing is deleted, and the
        // entry is not counted as bad.
        const QString place = last.value(0, QStringLiteral("MouseDownRow"));
        if (!place.isEmpty() && (!readIndex(place, &r) || r >= count)) {
            bad = true;
        } else if (r >= 0) {
            grid.selectCell(r, colNameRabDoc);
            change = grid.DeleteRowDoc(UndoMode::Undoing);
        }
    } else if (action == UndoAction::Edit) {
        int r = 0;
        // The stored cells are written back onto the edited row.
        if (readIndex(last.value(0, QStringLiteral("MouseDownRow")), &r) && r < count)
            change = grid.restoreValues(r, rowFrom(last, 0));
        else
            bad = true;
    }
    // "copy" and anything else leave the grid as it is.

    d.exec(QStringLiteral("DELETE FROM ReturnAction WHERE ") + removeWhere);
    // A bad entry is removed all the same, so it cannot block older entries, and the caller gets
    // the message.
    if (bad)
        change.message = badEntryMessage();
    // Done is set for every entry that was read, even a bad one; only an empty journal returns
    // earlier without it.
    change.done = true;
    refreshButton();
    return change;
}

} // namespace ruvo
