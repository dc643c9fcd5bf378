#pragma once

#include "core/estimate/DocumentParams.h"
#include "core/estimate/EstimateRow.h"
#include "core/estimate/EstimateRowStore.h"
#include "office/Outcome.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <utility>

namespace ruvo {

class LocalConnection;
class SqliteDatabase;
class Databases;
class UndoJournal;
class WorkPaths;

using NameValueList = QList<std::pair<QString, QString>>;

// The current document as the windows hold it.
struct EstimateDocument
{
    DocumentParams params;
    QList<EstimateRow> rows; // the estimate grid
    // The rows with the brigade grid's prices and sums, written instead of
    // the estimate's while the brigade tab is active (params.tabIndex 1).
    QList<EstimateRow> brigadeRows;
    NameValueList ks2; // the KS-2 act data, by key
    QString filePath; // empty for a document without a file
};

// The grid rows of a file.
struct FileRows
{
    QList<EstimateRow> rows; // cells 1 to 9, "№" the ordinal
};

// What an opened file holds.
struct OpenedFile
{
    DocumentParams params; // the base given, with the rows read
    int paramRows = 0; // parameter rows taken (39 for a complete file)
    EstimateRowStore rows; // the grid rows, cells 1 to 9 and k
    NameValueList ks2;
    int schemeRows = 0;
    QString readWarning; // a read step that failed after the file was taken
};

// Renames `from` over `to`, replacing it; false with a reason on failure.
using FileRenamer = std::function<bool(const QString &from, const QString &to, QString *error)>;

// The estimate file (.sim): an SQLite database with the tables of the
// working copy Sp/smeta.db. Opening copies a file over the working copy,
// saving writes the document into the working copy and copies it out.
namespace EstimateFile {

QString dialogFilter(); // "Файлы Руво-Смета 7 (*.sim)"
QString extension(); // "sim"
QString newDocumentTitle(); // "Новый документ"
// The estimate tab's title: "Новый документ", or the file name.
QString tabTitle(const QString &filePath);
// "Смета №", "Акт №", "Акт КС-2 №".
QString namePrefix(DocumentKind kind);
// "Смета №12 от 05.03.2018  name of works", made safe as a file name.
QString proposedFileName(const DocumentParams &params);
// The template the next export uses, by kind and template index.
QString templatePath(const WorkPaths &paths, DocumentKind kind, DocumentTemplate templateKind);
// The keys of table "ks2", in writing order.
const QStringList &ks2Keys();
// The resource tables a row may name ("NamePrice"); anything else reads as empty.
const QStringList &resourceTables();

// A new document: the working copy emptied of materials and coefficients,
// the coefficient library copied in as the document's set, the undo journal
// and room schemes reset, the parameters cleared and the document written.
// The caller then shows `doc` (one empty grid row numbered 1).
void createNew(Databases &module, UndoJournal *journal, EstimateDocument &doc, const QDate &today);

// Writes the whole document into the working copy, in one transaction
// (VACUUM after the commit): nothing is half-written when a step fails.
// "materials" and "Koef" keep their rows. Customer, object, contractor and
// requisites that cannot be read are left out and named in `warnings`.
void writeDocument(Databases &module, const EstimateDocument &doc, QStringList *warnings = nullptr);

// Reads the parameter rows into `params` (see DocumentParams::readRows).
int readParams(SqliteDatabase &smeta, DocumentParams &params, QString *warning = nullptr);
FileRows readRows(SqliteDatabase &smeta);
// The grid rows one at a time, as readRows() reads them; the row handed over
// is refilled for the next one.
void eachRow(SqliteDatabase &smeta, const std::function<void(const EstimateRow &)> &visit);
NameValueList readKs2(SqliteDatabase &smeta);
// Copies the room schemes of the working copy into the scheme database
// (emptied first). Returns the rows copied; with none the scheme database is
// left alone.
int readRoomSchemes(SqliteDatabase &smeta, LocalConnection &shema);
// Leaves no schemes in the scheme database: one that holds none is left as it
// is; otherwise it is closed and its file deleted.
void resetSchemes(LocalConnection &shema);

// Empty when `path` is an estimate file that can be opened: it exists, is
// not empty, opens read-only as a database and has "parametrs" and "smeta".
// Otherwise the Russian message to show.
QString checkFile(const QString &path);

// Copies a database to `target` through a temporary file in the target's
// folder, checks the copy opens, and renames it over the target. On failure
// throws Error with a Russian message; the target is as it was.
void copyAtomically(SqliteDatabase &source, const QString &target, const FileRenamer &rename = {});

// "Сохранить": writes the document and copies the working copy to `target`.
// On success doc.filePath becomes `target` and the number is recorded for
// the customer and object; on failure `doc` is unchanged.
Outcome save(Databases &module, EstimateDocument &doc, const QString &target,
             const FileRenamer &rename = {});

enum class RowReading {
    Read,
    LeaveInFile, // for eachRow() over the working copy
};

// How far the reading of a file's rows got; `cancelled` may be set from any
// thread to stop it.
struct ReadProgress
{
    std::atomic<qint64> done {0};
    std::atomic<qint64> total {0};
    std::atomic<bool> cancelled {false};
};

// The grid rows as readRows() reads them, held compactly. Stops with
// Outcome::cancelled() when `progress` is cancelled.
Expected<EstimateRowStore> readRowStore(SqliteDatabase &smeta, ReadProgress *progress = nullptr);

// A file checked, copied beside the working copy and its rows read, on any
// thread and without touching the current document: open() then puts it in
// place. The copy is removed when it is not taken.
class PreparedFile
{
public:
    PreparedFile() = default;
    ~PreparedFile();
    PreparedFile(PreparedFile &&other) noexcept;
    PreparedFile &operator=(PreparedFile &&other) noexcept;
    PreparedFile(const PreparedFile &) = delete;
    PreparedFile &operator=(const PreparedFile &) = delete;

    QString path; // the file the user chose
    QString copy; // its copy beside the working copy
    RowReading reading = RowReading::Read;
    EstimateRowStore rows;
};

// The first half of open(): `workingCopy` is the path of Sp/smeta.db. A
// failed outcome when the file cannot be opened, a cancelled one when
// `progress` was cancelled; either way nothing is left behind.
Expected<PreparedFile> prepare(const QString &workingCopy, const QString &path,
                               RowReading rows = RowReading::Read,
                               ReadProgress *progress = nullptr);
// The second half: the copy replaces the working copy, the undo journal and
// room schemes of the previous document are reset, and the parameters (over
// `base`), KS-2 data and room schemes are read.
Expected<OpenedFile> open(Databases &module, UndoJournal *journal, PreparedFile prepared,
                          const DocumentParams &base);

// "Открыть": checks the file before anything changes; then it replaces the
// working copy, the undo journal and the room schemes of the previous
// document are reset, and the parameters (over `base`), grid, KS-2 data and
// room schemes are read.
Expected<OpenedFile> open(Databases &module, UndoJournal *journal, const QString &path,
                          const DocumentParams &base, RowReading rows = RowReading::Read);

} // namespace EstimateFile
} // namespace ruvo
