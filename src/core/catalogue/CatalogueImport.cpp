/*
 * Imports rate catalogues and materials lists from spreadsheet files. Rows reach a classifier,
 * RateRows or MaterialRows, which finds the header cell holding "цена", numbers the rows with
 * OutlineNumbering and hands each classified row to a callback. Two paths share these classifiers.
 * parseRates() and parseMaterials() collect rows from a table read whole, for writeRates() and
 * writeMaterials() to store later. importRates() and importMaterials() send each row straight to a
 * RateWriter or MaterialWriter inside one transaction, with a savepoint for restarts. Every store
 * checks its target names first and turns storage errors into messages saying the data is
 * unchanged.
 */
#include "core/catalogue/CatalogueImport.h"

#include "core/catalogue/CatalogueEditing.h"
#include "core/catalogue/RateCatalogue.h"
#include "core/common/MoneyText.h"
#include "core/common/SpreadsheetTable.h"
#include "core/common/SqlText.h"
#include "core/common/TextUtil.h"
#include "core/data/SqliteDatabase.h"

#include <QSet>
#include <cerrno>
#include <functional>
#include <optional>

namespace ruvo {

namespace {

// Compared against lowerText() of each cell, so the header matches in any letter case.
const QString kHeaderWord = QStringLiteral("цена");
const QString kSubMarker = QStringLiteral("пв");

// Without a progress object nothing can cancel.
bool cancelled(const ImportProgress *progress)
{
    return progress && progress->cancelled.load();
}

// The header cell of the file is the first one holding "цена".
SpreadsheetTable::Cell headerIn(const SheetRow &row)
{
    // The first matching cell in the row's cell order wins. A row without one gives a default
    // Cell, which callers test with found().
    for (const auto &[column, text] : row.cells) {
        if (lowerText(text).contains(kHeaderWord))
            return {row.number, column};
    }
    return {};
}

Outcome noHeader()
{
    return Outcome::refused(
        QStringLiteral("В файле не найден столбец цен: ни в одной ячейке нет слова «Цена». "
                       "Импорт не выполнен, данные не изменены."));
}

// A file that gives no row would only empty the target.
Outcome noRows()
{
    return Outcome::refused(QStringLiteral("Под заголовком «Цена» в файле нет строк для импорта. "
                                           "Импорт не выполнен, данные не изменены."));
}

// Adds the texts of file row `row` to `total`; a refusal past either limit.
Outcome checkTexts(int row, std::initializer_list<const QString *> texts, qint64 &total,
                   const ImportLimits &limits)
{
    for (const QString *t : texts) {
        if (t->size() > limits.maxText)
            return Outcome::refused(
                QStringLiteral("В строке %1 файла текст длиннее %2 знаков: так длинно не бывает "
                               "ни наименование, ни цена. Проверьте столбцы файла. Импорт не "
                               "выполнен, данные не изменены.")
                    .arg(row)
                    .arg(limits.maxText));
        total += t->size();
    }
    if (total > limits.maxTotal)
        return Outcome::refused(
            QStringLiteral("Файл даёт больше %1 знаков текста (превышено в строке %2): каталог "
                           "вырос бы слишком сильно. Разделите файл на части. Импорт не "
                           "выполнен, данные не изменены.")
                .arg(limits.maxTotal)
                .arg(row));
    return Outcome::ok();
}

// Called only when the last row is known, and done restarts at 0.
void startRows(ImportProgress *progress, int total)
{
    if (progress) {
        progress->total = total;
        progress->done = 0;
    }
}

template<typename Parsed, typename Parse>
Expected<Parsed> readAndParse(const QString &path, ImportProgress *progress, Parse parse)
{
    // The cancel flag goes into the read so a long read can stop, and it is checked again after
    // the read, before parsing starts.
    Expected<SpreadsheetTable> table
        = SpreadsheetTable::read(path, progress ? &progress->cancelled : nullptr);
    if (!table)
        return table.outcome();
    if (cancelled(progress))
        return Outcome::cancelled();
    return parse(*table, progress);
}

} // namespace

RateImportTarget RateImportTarget::of(const RateCatalogue &catalogue)
{
    RateImportTarget t;
    t.table = catalogue.table();
    t.resursTable = catalogue.resursTable();
    t.brigade = catalogue.brigadeView();
    // The brigade view always writes into price1's link column, whatever currency the catalogue
    // shows.
    t.priceColumn = t.brigade ? QStringLiteral("link") : catalogue.priceColumn();
    t.caption = t.brigade ? QStringLiteral("Расценки для бригады")
        : t.table == QLatin1String("price1") ? QStringLiteral("Мои расценки")
                                             : QStringLiteral("Расценки 2");
    return t;
}

QByteArray ImportSummary::toJson() const
{
    // Keys in the order the command line promises, not alphabetical.
    QByteArray out = "{";
    // An array rather than a map keeps the keys in this order, so the output reads like
    // {"kinds":2,"subkinds":1,...}.
    const std::pair<const char *, int> fields[]
        = {{"kinds", kinds},         {"subkinds", subkinds},   {"rates", rates},
           {"resources", resources}, {"materials", materials}, {"groups", groups},
           {"subgroups", subgroups}};
    for (const auto &[key, value] : fields) {
        // No comma goes before the first field, while out still holds only "{".
        if (out.size() > 1)
            out += ',';
        out += '"' + QByteArray(key) + "\":" + QByteArray::number(value);
    }
    // matched stays below 0 except after a brigade import, so only then are both counts added.
    if (matched >= 0)
        out += ",\"matched\":" + QByteArray::number(matched)
            + ",\"unmatched\":" + QByteArray::number(unmatched);
    return out + '}';
}

namespace CatalogueImport {

QString question(const QString &caption, bool withResources)
{
    return QStringLiteral("Заменить ") + caption
        + (withResources ? QStringLiteral(" и ресурсы, привязанные к расценкам") : QString())
        + QLatin1Char('?');
}

QString doneMessage()
{
    return QStringLiteral("Импорт завершён");
}

QString doneMessage(const ImportSummary &summary)
{
    // Without brigade counts the message is the plain one.
    if (summary.matched < 0)
        return doneMessage();
    QString text = doneMessage()
        + QStringLiteral(". Цены для бригады записаны в строки каталога: %1.").arg(summary.matched);
    if (summary.unmatched > 0)
        text += QStringLiteral(" Строк файла без строки каталога с тем же номером записи: %1, "
                               "их цены не записаны.")
                    .arg(summary.unmatched);
    return text;
}

QString uncomputedWarning(const ImportSummary &summary)
{
    if (summary.uncomputedRows.isEmpty())
        return QString();
    QStringList rows;
    for (const int r : summary.uncomputedRows)
        rows << QString::number(r);
    return QStringLiteral("Формулы в строках файла %1 не удалось вычислить: эти ячейки "
                          "импортированы пустыми. Проверьте цены этих строк.")
        .arg(rows.join(QStringLiteral(", ")));
}

namespace {

// Rows of a rate file classified as they come, row numbers ascending; every
// rule of parseRates() lives here, so that a file read whole and one read row
// by row give the same catalogue.
class RateRows
{
public:
    using RateFn = std::function<void(const ParsedRates::Row &)>;
    using ResourceFn = std::function<void(const ParsedRates::Resource &)>;

    // `lastRow`: the file's last row when known, for the progress.
    RateRows(ImportProgress *progress, const ImportLimits &limits, int lastRow, RateFn onRate,
             ResourceFn onResource)
        : m_progress(progress), m_limits(limits), m_lastRow(lastRow), m_onRate(std::move(onRate)),
          m_onResource(std::move(onResource))
    { }

    // False once the rows were refused or cancelled. Rows after the last
    // rate are still taken, and left: a row further down written out of
    // order makes the file read again whole, and then it counts.
    bool add(const SheetRow &row)
    {
        if (m_ended)
            return true;
        // Rows above the header are skipped, and the header row itself gives no data. m_next
        // becomes the first row number expected under it.
        if (!m_head.found()) {
            m_head = headerIn(row);
            if (m_head.found()) {
                m_next = row.number + 1;
                // Progress counts rows below the header, so the total is the last row minus the
                // header row.
                if (m_lastRow > 0)
                    startRows(m_progress, m_lastRow - m_head.row);
            }
            return true;
        }
        if (m_progress) {
            if (m_progress->cancelled) {
                m_outcome = Outcome::cancelled();
                return false;
            }
            m_progress->done = row.number - m_head.row;
        }
        // A row missing from the file is empty: the rates end there.
        m_ended = row.number != m_next || row.text(1) == QStringLiteral("Примечание:");
        if (m_ended)
            return true;
        // Advanced only for a row that continues the run. After row 10, for example, a next row of
        // 12 sets m_ended.
        ++m_next;
        // Columns 2 to 5 are name, unit, the other column and norm. The price comes from the
        // header's column.
        const QString name = row.text(2), unit = row.text(3), other = row.text(4),
                      norm = row.text(5);
        // A row with all four empty ends the rates, even if its price cell holds something.
        m_ended = name.isEmpty() && unit.isEmpty() && other.isEmpty() && norm.isEmpty();
        if (m_ended)
            return true;
        // Uncomputed rows are still imported; their row numbers are only recorded for the warning.
        if (row.uncomputed)
            summary.uncomputedRows.append(row.number);
        const QString price = row.text(m_head.column);
        // Only name, unit, norm and price count toward the limits; the other column is read but
        // not checked.
        m_outcome = checkTexts(row.number, {&name, &unit, &norm, &price}, m_textSize, m_limits);
        if (!m_outcome.succeeded())
            return false;
        // A row with a norm is a resource of the last rate above it. Its ras is m_rows, the count
        // of rates taken so far, which equals the rec RateWriter gave that rate. Resources under
        // the third rate get ras "3", and resources above any rate get "0".
        if (!norm.isEmpty()) {
            // A price typed with its currency ("1 250,50 руб") is still its number.
            m_onResource({name, unit, Money::normalized(price).value_or(price), norm,
                          QString::number(m_rows)});
            ++summary.resources;
            return true;
        }
        ParsedRates::Row rate;
        // Unit and the other column decide the kind: both empty is a work kind, unit "пв" with the
        // other column empty is a sub-kind, and anything else is a rate. The same two texts feed
        // the numbering, with the other column in the price's place.
        rate.kind = unit.isEmpty() && other.isEmpty()          ? CatalogueRowKind::WorkKind
            : lowerText(unit) == kSubMarker && other.isEmpty() ? CatalogueRowKind::SubKind
                                                               : CatalogueRowKind::Rate;
        rate.number = m_numbering.next(unit, other);
        rate.name = name;
        rate.unit = unit;
        rate.price = price;
        ++(rate.kind == CatalogueRowKind::WorkKind      ? summary.kinds
               : rate.kind == CatalogueRowKind::SubKind ? summary.subkinds
                                                        : summary.rates);
        // m_rows counts rows of every kind but never resources.
        ++m_rows;
        m_onRate(rate);
        return true;
    }

    // The refusal that stopped the rows, or of a file without a header or rows.
    Outcome finish() const
    {
        // A refusal or cancel wins over the header and empty checks.
        if (!m_outcome.succeeded())
            return m_outcome;
        if (!m_head.found())
            return noHeader();
        // A file with only resources still counts as having rows.
        if (m_rows == 0 && summary.resources == 0)
            return noRows();
        return Outcome::ok();
    }

    ImportSummary summary;

private:
    ImportProgress *m_progress;
    ImportLimits m_limits;
    int m_lastRow;
    RateFn m_onRate;
    ResourceFn m_onResource;
    SpreadsheetTable::Cell m_head;
    int m_next = 0;
    bool m_ended = false;
    qint64 m_rows = 0;
    qint64 m_textSize = 0;
    CatalogueEditing::OutlineNumbering m_numbering;
    Outcome m_outcome = Outcome::ok();
};

// Rows of a materials file as they come, with the rules of parseMaterials().
class MaterialRows
{
public:
    using RowFn = std::function<void(const MaterialListRow &)>;

    MaterialRows(ImportProgress *progress, const ImportLimits &limits, int lastRow, RowFn onRow)
        : m_progress(progress), m_limits(limits), m_lastRow(lastRow), m_onRow(std::move(onRow))
    { }

    bool add(const SheetRow &row)
    {
        if (!m_head.found()) {
            m_head = headerIn(row);
            if (m_head.found()) {
                m_next = row.number + 1;
                if (m_lastRow > 0)
                    startRows(m_progress, m_lastRow - m_head.row);
            }
            return true;
        }
        // No end marker: blank rows up to the last filled one are groups too,
        // so they wait for a filled row to follow.
        if (row.cells.empty()) {
            if (row.uncomputed)
                m_pendingUncomputed.append(row.number);
            return true;
        }
        // Blank rows held back are given as empty rows before this filled one. With the header at
        // row 4 and filled rows 5 and 8, rows 6 and 7 become empty groups before row 8. Blank rows
        // after the last filled one are never given.
        for (; m_next < row.number; ++m_next) {
            // Each gap row keeps the uncomputed mark it had when it arrived blank.
            if (!give(SheetRow {m_next, {}, m_pendingUncomputed.contains(m_next)}))
                return false;
        }
        // The held marks belong only to the gap just filled.
        m_pendingUncomputed.clear();
        ++m_next;
        return give(row);
    }

    Outcome finish() const
    {
        if (!m_outcome.succeeded())
            return m_outcome;
        if (!m_head.found())
            return noHeader();
        if (m_rows == 0)
            return noRows();
        return Outcome::ok();
    }

    ImportSummary summary;

private:
    bool give(const SheetRow &source)
    {
        if (m_progress) {
            if (m_progress->cancelled) {
                m_outcome = Outcome::cancelled();
                return false;
            }
            m_progress->done = source.number - m_head.row;
        }
        if (source.uncomputed)
            summary.uncomputedRows.append(source.number);
        MaterialListRow row;
        // Columns 1 to 3 are name, unit and the other column, and the price comes from the
        // header's column.
        row.name = source.text(1);
        row.unit = source.text(2);
        const QString other = source.text(3);
        row.price = source.text(m_head.column);
        m_outcome
            = checkTexts(source.number, {&row.name, &row.unit, &row.price}, m_textSize, m_limits);
        if (!m_outcome.succeeded())
            return false;
        // An empty row, such as a gap row, always classifies as a group and is counted and written
        // like any other.
        const bool group = row.unit.isEmpty() && other.isEmpty();
        const bool subGroup = !group && lowerText(row.unit) == kSubMarker && other.isEmpty();
        row.number = m_numbering.next(row.unit, other);
        ++(group ? summary.groups : subGroup ? summary.subgroups : summary.materials);
        ++m_rows;
        m_onRow(row);
        return true;
    }

    ImportProgress *m_progress;
    ImportLimits m_limits;
    int m_lastRow;
    RowFn m_onRow;
    SpreadsheetTable::Cell m_head;
    int m_next = 0;
    qint64 m_rows = 0;
    qint64 m_textSize = 0;
    QList<int> m_pendingUncomputed;
    CatalogueEditing::OutlineNumbering m_numbering;
    Outcome m_outcome = Outcome::ok();
};

// Hands the rows a table or file gives to a row classifier.
class RowsSink : public SheetRowSink
{
public:
    std::function<bool(const SheetRow &)> onRow;
    std::function<void()> onRestart;

    // onRow must be set before any row is given, while onRestart may stay empty.
    bool row(const SheetRow &r) override { return onRow(r); }
    void restart() override
    {
        if (onRestart)
            onRestart();
    }
};

} // namespace

Expected<ParsedRates> parseRates(const SpreadsheetTable &table, ImportProgress *progress,
                                 const ImportLimits &limits)
{
    ParsedRates parsed;
    // The table's row count gives the progress total, and both callbacks append to parsed, which
    // outlives rows.
    RateRows rows(
        progress, limits, table.rowCount(),
        [&](const ParsedRates::Row &r) { parsed.rows.append(r); },
        [&](const ParsedRates::Resource &r) { parsed.resources.append(r); });
    RowsSink sink;
    sink.onRow = [&](const SheetRow &r) {
        return rows.add(r);
    };
    table.giveRows(sink);
    if (const Outcome o = rows.finish(); !o.succeeded())
        return o;
    // The summary is copied only after finish() has accepted the rows.
    parsed.summary = rows.summary;
    return parsed;
}

Expected<ParsedMaterials> parseMaterials(const SpreadsheetTable &table, ImportProgress *progress,
                                         const ImportLimits &limits)
{
    ParsedMaterials parsed;
    MaterialRows rows(progress, limits, table.rowCount(),
                      [&](const MaterialListRow &r) { parsed.rows.append(r); });
    RowsSink sink;
    sink.onRow = [&](const SheetRow &r) {
        return rows.add(r);
    };
    table.giveRows(sink);
    if (const Outcome o = rows.finish(); !o.succeeded())
        return o;
    parsed.summary = rows.summary;
    return parsed;
}

Expected<ParsedRates> readRates(const QString &path, ImportProgress *progress)
{
    return readAndParse<ParsedRates>(
        path, progress,
        [](const SpreadsheetTable &t, ImportProgress *p) { return parseRates(t, p); });
}

Expected<ParsedMaterials> readMaterials(const QString &path, ImportProgress *progress)
{
    return readAndParse<ParsedMaterials>(
        path, progress,
        [](const SpreadsheetTable &t, ImportProgress *p) { return parseMaterials(t, p); });
}

namespace {

// Writes rate rows into the target as they come, inside the caller's transaction.
class RateWriter
{
public:
    RateWriter(SqliteDatabase &db, const RateImportTarget &target) : m_db(db), m_target(target)
    {
        // Table and column names come from a target that checkRateTarget() accepted before the
        // writer was made.
        m_insertRate = QStringLiteral("INSERT INTO ") + target.table
            + QStringLiteral(" (nameras, edizm, ") + target.priceColumn
            + QStringLiteral(", edras, rec) values (?, ?, ?, ?, ?)");
        m_insertResource = QStringLiteral("INSERT INTO ") + target.resursTable
            + QStringLiteral(" (name, edizm, cena, norma, ras) values (?, ?, ?, ?, ?)");
        // A brigade import updates existing rows, so nothing is deleted. Otherwise both tables are
        // emptied in the caller's transaction, and a rollback brings them back.
        if (!target.brigade) {
            db.exec(QStringLiteral("DELETE FROM ") + target.table);
            db.exec(QStringLiteral("DELETE FROM ") + target.resursTable);
        }
    }

    void rate(const ParsedRates::Row &r)
    {
        // rec counts every rate row of the file from 1, headings included, matching the ras that
        // RateRows gives resources.
        const QString rec = QString::number(++m_rec);
        if (m_target.brigade) {
            // Rows keep names and client prices; the n-th row of the file gives
            // the brigade price of the row whose record counter is n.
            m_db.exec(QStringLiteral("UPDATE price1 SET link=? WHERE rec=?"), {r.price, rec});
            // changes() is the number of rows the UPDATE touched, so a rec with no price1 row
            // counts as unmatched.
            ++(m_db.changes() > 0 ? matched : unmatched);
            return;
        }
        m_db.exec(m_insertRate, {r.name, r.unit, r.price, r.number, rec});
    }

    void resource(const ParsedRates::Resource &r)
    {
        // On the brigade view the resources stay; a file imported again adds none twice.
        if (m_target.brigade
            && !m_db.scalar(QStringLiteral("SELECT 1 FROM resurs1 WHERE ras=? AND name=? AND "
                                           "edizm=? AND norma=? LIMIT 1"),
                            {r.ras, r.name, r.unit, r.norm})
                    .isNull())
            return;
        // Not reached for a brigade resource that already exists with the same rate, name, unit
        // and norm; the price is not part of that match.
        m_db.exec(m_insertResource, {r.name, r.unit, r.price, r.norm, r.ras});
        ++added;
    }

    // The summary of the parsed rows with what was written.
    ImportSummary summary(ImportSummary parsed) const
    {
        // Only the brigade path reports matched and unmatched. Its resource count becomes the
        // number actually added, which leaves out existing ones.
        if (m_target.brigade) {
            parsed.matched = matched;
            parsed.unmatched = unmatched;
            parsed.resources = added;
        }
        return parsed;
    }

    int matched = 0;
    int unmatched = 0;
    int added = 0;

private:
    SqliteDatabase &m_db;
    // Held by reference, so the target must outlive the writer.
    const RateImportTarget &m_target;
    QString m_insertRate;
    QString m_insertResource;
    qint64 m_rec = 0;
};

class MaterialWriter
{
public:
    MaterialWriter(SqliteDatabase &db, const QString &listTable) : m_db(db)
    {
        // The list is emptied at construction, inside the caller's transaction.
        db.exec(QStringLiteral("DELETE FROM ") + listTable);
        m_insert = QStringLiteral("INSERT INTO ") + listTable
            + QStringLiteral(" (namemat, edizm, price, nummat, numpos) values (?, ?, ?, ?, ?)");
    }

    void row(const MaterialListRow &r)
    {
        // numpos runs 1, 2, 3 and so on in the order rows arrive.
        m_db.exec(m_insert, {r.name, r.unit, r.price, r.number, QString::number(++m_position)});
    }

private:
    SqliteDatabase &m_db;
    QString m_insert;
    qint64 m_position = 0;
};

void checkRateTarget(const RateImportTarget &target)
{
    // A brigade target is accepted only as price1, resurs1 and link. Any other target needs a
    // known rate table, a known local resource table and a currency column.
    const bool known = target.brigade
        ? target.table == QLatin1String("price1") && target.resursTable == QLatin1String("resurs1")
            && target.priceColumn == QLatin1String("link")
        : isAllowedIdentifier(target.table, {QStringLiteral("price1"), QStringLiteral("price2")})
            && isAllowedIdentifier(target.resursTable,
                                   {QStringLiteral("resurs1"), QStringLiteral("resurs2")})
            && currencyIndex(target.priceColumn) >= 0;
    if (!known)
        throw Error(ErrorCode::Programming,
                    QStringLiteral("Недопустимая цель импорта: %1.%2")
                        .arg(target.table, target.priceColumn));
}

void checkListTable(const QString &listTable)
{
    // The name is accepted only when MaterialLists::tableOf(), given the number after its first
    // four characters, gives the same name back.
    if (MaterialLists::tableOf(listTable.mid(4).toInt()) != listTable)
        throw Error(ErrorCode::Programming,
                    QStringLiteral("Недопустимый список материалов: %1").arg(listTable));
}

// The transaction is gone when this runs: whatever stopped the import, the
// target holds what it held before, and the user is told so.
Error importFailed(const SqliteDatabase &db, const Error &e, const QString &unchanged)
{
    // Errors other than storage errors pass through unchanged.
    if (e.code() != ErrorCode::Storage)
        return e;
    const int errorNumber = db.lastFailure().writeError;
    // A disk-full, file-too-large or quota error from the last write gets its own message, and the
    // original message moves into the details.
    if (errorNumber == ENOSPC || errorNumber == EFBIG || errorNumber == EDQUOT)
        return Error(ErrorCode::Storage,
                     QStringLiteral("Импорт не выполнен: на диске не хватило места для базы. %1: "
                                    "в нём всё, что было до импорта. Освободите место на диске и "
                                    "повторите импорт.")
                         .arg(unchanged),
                     e.message() + QLatin1Char('\n') + e.details());
    return Error(ErrorCode::Storage,
                 QStringLiteral("Импорт не выполнен: %1. %2.").arg(e.message(), unchanged),
                 e.details());
}

} // namespace

ImportSummary writeRates(SqliteDatabase &db, const RateImportTarget &target,
                         const ParsedRates &parsed)
{
    // Checked before the try, so a bad target throws its programming error without passing through
    // importFailed().
    checkRateTarget(target);
    try {
        // The writer is made inside the transaction so its DELETEs roll back with everything else.
        Transaction t(db);
        RateWriter writer(db, target);
        for (const ParsedRates::Row &r : parsed.rows)
            writer.rate(r);
        // Resources are written after all rates, each with the ras key RateRows gave it.
        for (const ParsedRates::Resource &r : parsed.resources)
            writer.resource(r);
        t.commit();
        return writer.summary(parsed.summary);
    } catch (const Error &e) {
        throw importFailed(db, e, QStringLiteral("Каталог расценок не изменён"));
    }
}

void writeMaterials(SqliteDatabase &db, const QString &listTable, const ParsedMaterials &parsed)
{
    checkListTable(listTable);
    try {
        Transaction t(db);
        MaterialWriter writer(db, listTable);
        for (const MaterialListRow &r : parsed.rows)
            writer.row(r);
        t.commit();
    } catch (const Error &e) {
        throw importFailed(db, e, QStringLiteral("Список материалов не изменён"));
    }
}

namespace {

// Reads the file into the database row by row inside one transaction: a
// refusal, a cancel or a failure rolls it all back. When the file has to be
// read again from its start, what it wrote so far is undone first.
template<typename Begin, typename Finish>
Expected<ImportSummary> importRows(SqliteDatabase &db, const QString &path,
                                   ImportProgress *progress, Begin begin, Finish finish)
{
    Transaction t(db);
    // The savepoint inside the transaction marks the state before any row, so a restart can undo
    // only what this read wrote.
    db.exec(QStringLiteral("SAVEPOINT import_rows"));
    RowsSink sink;
    begin(sink);
    // On a restart, ROLLBACK TO undoes the rows written and keeps the savepoint open. begin() then
    // makes a fresh writer and classifier, so a rate writer deletes its targets again and every
    // count starts over.
    sink.onRestart = [&] {
        db.exec(QStringLiteral("ROLLBACK TO import_rows"));
        begin(sink);
    };
    // Returning here skips the commit, so the rows written so far are rolled back.
    if (const Outcome o
        = SpreadsheetTable::readRows(path, sink, progress ? &progress->cancelled : nullptr);
        !o.succeeded())
        return o;
    if (cancelled(progress))
        return Outcome::cancelled();
    // A refusal from finish(), such as a missing header, also returns before the commit.
    const Expected<ImportSummary> summary = finish();
    if (!summary)
        return summary;
    // The savepoint is released before the outer commit.
    db.exec(QStringLiteral("RELEASE import_rows"));
    t.commit();
    return summary;
}

} // namespace

Expected<ImportSummary> importRates(SqliteDatabase &db, const RateImportTarget &target,
                                    const QString &path, ImportProgress *progress)
{
    checkRateTarget(target);
    // The writer and classifier live here rather than in begin, so the lambdas that capture them
    // stay valid across restarts while emplace replaces them in place.
    std::optional<RateWriter> writer;
    std::optional<RateRows> rows;
    try {
        return importRows(
            db, path, progress,
            [&](RowsSink &sink) {
                writer.emplace(db, target);
                // With default limits and a last row of 0, the classifier never sets the progress
                // total here, only its done count.
                rows.emplace(
                    progress, ImportLimits {}, 0,
                    [&](const ParsedRates::Row &r) { writer->rate(r); },
                    [&](const ParsedRates::Resource &r) { writer->resource(r); });
                sink.onRow = [&](const SheetRow &r) {
                    return rows->add(r);
                };
            },
            [&]() -> Expected<ImportSummary> {
                if (const Outcome o = rows->finish(); !o.succeeded())
                    return o;
                // The writer adds brigade counts to the classifier's summary.
                return writer->summary(rows->summary);
            });
    } catch (const Error &e) {
        throw importFailed(db, e, QStringLiteral("Каталог расценок не изменён"));
    }
}

Expected<ImportSummary> importMaterials(SqliteDatabase &db, const QString &listTable,
                                        const QString &path, ImportProgress *progress)
{
    checkListTable(listTable);
    std::optional<MaterialWriter> writer;
    std::optional<MaterialRows> rows;
    try {
        return importRows(
            db, path, progress,
            [&](RowsSink &sink) {
                writer.emplace(db, listTable);
                rows.emplace(progress, ImportLimits {}, 0,
                             [&](const MaterialListRow &r) { writer->row(r); });
                sink.onRow = [&](const SheetRow &r) {
                    return rows->add(r);
                };
            },
            [&]() -> Expected<ImportSummary> {
                if (const Outcome o = rows->finish(); !o.succeeded())
                    return o;
                // A materials list has no brigade counts, so the classifier's summary is the
                // result.
                return rows->summary;
            });
    } catch (const Error &e) {
        throw importFailed(db, e, QStringLiteral("Список материалов не изменён"));
    }
}

} // namespace CatalogueImport
} // namespace ruvo
