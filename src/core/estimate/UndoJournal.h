#pragma once

#include "core/estimate/EstimateChange.h"
#include "core/estimate/EstimateRow.h"

#include <utility>

namespace ruvo {

class EstimateGrid;
class LocalConnection;
class SqliteDatabase;

// What a journal entry records. The table holds it as a text ("add",
// "insert", ...); Other stands for a text this program does not write.
enum class UndoAction { Add, Insert, Delete, Move, Edit, Cut, Copy, Other };

// The undo journal of the estimate grid: table "ReturnAction" of
// Sp/actions.db. The row clipboard lives in the same table ("copy" and "cut"
// entries). Also keeps the state of the undo button.
class UndoJournal
{
public:
    explicit UndoJournal(LocalConnection &connection);
    UndoJournal(const UndoJournal &) = delete;
    UndoJournal &operator=(const UndoJournal &) = delete;

    // Every new document drops and creates the table, which also empties the
    // row clipboard. The button keeps its state until the next recording or
    // undo click.
    void reset();

    // `row`: where the appended row stands; without one, the last row.
    void recordAdd(int row = -1);
    void recordInsert(int row);
    void recordDelete(const EstimateRow &row, int index);
    void recordMove(int source, int target);
    // A typed quantity or price: the row as it was before, at `index`.
    void recordEdit(const EstimateRow &before, int index, int column);
    // Replaces the clipboard with the rows, each with its index.
    void recordCut(const QList<std::pair<int, EstimateRow>> &rows);
    // Replaces the clipboard with the rows; the button stays as it is.
    void recordCopy(const QList<EstimateRow> &rows);
    // After `count` rows were inserted at `index` without an entry (a
    // heading, a total, a paste, a transfer): the rows the entries point at
    // are found again where they now stand, so every entry can still be
    // undone; the inserted rows stay.
    void rowsInserted(int index, int count);
    // Pasted rows are back in the grid: a cut cannot be undone any more and
    // its rows stay in the clipboard as copied ones.
    void clipboardPasted();
    // After any other change of row count or order that wrote no entry:
    // entries that point at rows go, so that no undo acts on the wrong row.
    // The clipboard stays; cut rows stay in it as copied ones.
    void dropPositional();

    // The clipboard rows in the order they were taken (cells 1 to 9 filled).
    QList<EstimateRow> clipboardRows();
    bool hasClipboard();

    // "Отменить последнее действие": takes back the most recent entry.
    EstimateChange undo(EstimateGrid &grid);

    bool buttonEnabled() const { return m_enabled; }
    QString buttonHint() const { return m_hint; }

    static QString defaultHint() { return QStringLiteral("Отменить последнее действие"); }
    static QString hintAdd()
    {
        return QStringLiteral("Отменить добавление строки в конец документа");
    }
    static QString hintInsert() { return QStringLiteral("Отменить вставку строки"); }
    static QString hintDelete() { return QStringLiteral("Отменить удаление строк"); }
    static QString hintMove() { return QStringLiteral("Отменить перемещение строк"); }
    static QString hintCut() { return QStringLiteral("Отменить вырезку строк"); }
    static QString hintQuantity() { return QStringLiteral("Отменить изменение количества"); }
    static QString hintPrice() { return QStringLiteral("Отменить изменение цены"); }
    static QString badEntryMessage();

    // The text of `action` in the table, and back.
    static QString actionText(UndoAction action);
    static UndoAction actionFrom(const QString &text);

    // Number of entries (for checks and tests).
    int entryCount();

private:
    SqliteDatabase &db();
    void recorded(const QString &hint);
    void refreshButton();
    void replaceClipboard(SqliteDatabase &db);

    LocalConnection &m_connection;
    bool m_enabled = false;
    QString m_hint = defaultHint();
};

} // namespace ruvo
