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

namespace ruvo {

namespace {

const QString kHeaderWord = QStringLiteral("цена");
const QString kSubMarker = QStringLiteral("пв");

bool cancelled(const ImportProgress *progress)
{
    return progress && progress->cancelled.load();
}

// The header cell, or the refusal of a file without one.
Expected<SpreadsheetTable::Cell> header(const SpreadsheetTable &table)
{
    const SpreadsheetTable::Cell cell = table.find(kHeaderWord);
    if (!cell.found())
        return Outcome::refused(
            QStringLiteral("В файле не найден столбец цен: ни в одной ячейке нет слова «Цена». "
                           "Импорт не выполнен, данные не изменены."));
    return cell;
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
    const std::pair<const char *, int> fields[]
        = {{"kinds", kinds},         {"subkinds", subkinds},   {"rates", rates},
           {"resources", resources}, {"materials", materials}, {"groups", groups},
           {"subgroups", subgroups}};
    for (const auto &[key, value] : fields) {
        if (out.size() > 1)
            out += ',';
        out += '"' + QByteArray(key) + "\":" + QByteArray::number(value);
    }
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

Expected<ParsedRates> parseRates(const SpreadsheetTable &table, ImportProgress *progress,
                                 const ImportLimits &limits)
{
    const Expected<SpreadsheetTable::Cell> head = header(table);
    if (!head)
        return head.outcome();
    const int priceColumn = head->column;
    startRows(progress, table.rowCount() - head->row);
    ParsedRates parsed;
    CatalogueEditing::OutlineNumbering numbering;
    qint64 textSize = 0;
    const QSet<int> uncomputed(table.uncomputedRows().begin(), table.uncomputedRows().end());
    for (int r = head->row + 1; r <= table.rowCount(); ++r) {
        if (progress) {
            if (progress->cancelled)
                return Outcome::cancelled();
            progress->done = r - head->row;
        }
        if (table.text(r, 1) == QStringLiteral("Примечание:"))
            break;
        const QString name = table.text(r, 2), unit = table.text(r, 3), other = table.text(r, 4),
                      norm = table.text(r, 5);
        if (name.isEmpty() && unit.isEmpty() && other.isEmpty() && norm.isEmpty())
            break;
        if (uncomputed.contains(r))
            parsed.summary.uncomputedRows.append(r);
        const QString price = table.text(r, priceColumn);
        if (const Outcome o = checkTexts(r, {&name, &unit, &norm, &price}, textSize, limits);
            !o.succeeded())
            return o;
        if (!norm.isEmpty()) {
            // A price typed with its currency ("1 250,50 руб") is still its number.
            parsed.resources.append({name, unit, Money::normalized(price).value_or(price), norm,
                                     QString::number(parsed.rows.size())});
            ++parsed.summary.resources;
            continue;
        }
        ParsedRates::Row row;
        row.kind = unit.isEmpty() && other.isEmpty()           ? CatalogueRowKind::WorkKind
            : lowerText(unit) == kSubMarker && other.isEmpty() ? CatalogueRowKind::SubKind
                                                               : CatalogueRowKind::Rate;
        row.number = numbering.next(unit, other);
        row.name = name;
        row.unit = unit;
        row.price = price;
        ++(row.kind == CatalogueRowKind::WorkKind      ? parsed.summary.kinds
               : row.kind == CatalogueRowKind::SubKind ? parsed.summary.subkinds
                                                       : parsed.summary.rates);
        parsed.rows.append(std::move(row));
    }
    if (parsed.rows.isEmpty() && parsed.resources.isEmpty())
        return noRows();
    return parsed;
}

Expected<ParsedMaterials> parseMaterials(const SpreadsheetTable &table, ImportProgress *progress,
                                         const ImportLimits &limits)
{
    const Expected<SpreadsheetTable::Cell> head = header(table);
    if (!head)
        return head.outcome();
    const int priceColumn = head->column;
    startRows(progress, table.rowCount() - head->row);
    ParsedMaterials parsed;
    CatalogueEditing::OutlineNumbering numbering;
    qint64 textSize = 0;
    const QSet<int> uncomputed(table.uncomputedRows().begin(), table.uncomputedRows().end());
    // No end marker: blank rows up to the last filled one are groups too.
    for (int r = head->row + 1; r <= table.rowCount(); ++r) {
        if (progress) {
            if (progress->cancelled)
                return Outcome::cancelled();
            progress->done = r - head->row;
        }
        if (uncomputed.contains(r))
            parsed.summary.uncomputedRows.append(r);
        MaterialListRow row;
        row.name = table.text(r, 1);
        row.unit = table.text(r, 2);
        const QString other = table.text(r, 3);
        row.price = table.text(r, priceColumn);
        if (const Outcome o = checkTexts(r, {&row.name, &row.unit, &row.price}, textSize, limits);
            !o.succeeded())
            return o;
        const bool group = row.unit.isEmpty() && other.isEmpty();
        const bool subGroup = !group && lowerText(row.unit) == kSubMarker && other.isEmpty();
        row.number = numbering.next(row.unit, other);
        ++(group          ? parsed.summary.groups
               : subGroup ? parsed.summary.subgroups
                          : parsed.summary.materials);
        parsed.rows.append(std::move(row));
    }
    if (parsed.rows.isEmpty())
        return noRows();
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

ImportSummary writeRatesWhole(SqliteDatabase &db, const RateImportTarget &target,
                              const ParsedRates &parsed);
void writeMaterialsWhole(SqliteDatabase &db, const QString &listTable,
                         const ParsedMaterials &parsed);

// The transaction is gone when this runs: whatever stopped the import, the
// target holds what it held before, and the user is told so.
Error importFailed(const SqliteDatabase &db, const Error &e, const QString &unchanged)
{
    if (e.code() != ErrorCode::Storage)
        return e;
    const int errorNumber = db.lastFailure().writeError;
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

    try {
        return writeRatesWhole(db, target, parsed);
    } catch (const Error &e) {
        throw importFailed(db, e, QStringLiteral("Каталог расценок не изменён"));
    }
}

namespace {

ImportSummary writeRatesWhole(SqliteDatabase &db, const RateImportTarget &target,
                              const ParsedRates &parsed)
{
    ImportSummary summary = parsed.summary;
    Transaction t(db);
    if (target.brigade) {
        // Rows keep names and client prices; the n-th row of the file gives
        // the brigade price of the row whose record counter is n.
        summary.matched = summary.unmatched = 0;
        for (qsizetype i = 0; i < parsed.rows.size(); ++i) {
            db.exec(QStringLiteral("UPDATE price1 SET link=? WHERE rec=?"),
                    {parsed.rows.at(i).price, QString::number(i + 1)});
            ++(db.changes() > 0 ? summary.matched : summary.unmatched);
        }
        // The resources stay; a file imported again adds none twice.
        summary.resources = 0;
        for (const ParsedRates::Resource &r : parsed.resources) {
            if (!db.scalar(QStringLiteral("SELECT 1 FROM resurs1 WHERE ras=? AND name=? AND "
                                          "edizm=? AND norma=? LIMIT 1"),
                           {r.ras, r.name, r.unit, r.norm})
                     .isNull())
                continue;
            db.exec(QStringLiteral("INSERT INTO resurs1 (name, edizm, cena, norma, ras) "
                                   "values (?, ?, ?, ?, ?)"),
                    {r.name, r.unit, r.price, r.norm, r.ras});
            ++summary.resources;
        }
    } else {
        db.exec(QStringLiteral("DELETE FROM ") + target.table);
        db.exec(QStringLiteral("DELETE FROM ") + target.resursTable);
        const QString insertRate = QStringLiteral("INSERT INTO ") + target.table
            + QStringLiteral(" (nameras, edizm, ") + target.priceColumn
            + QStringLiteral(", edras, rec) values (?, ?, ?, ?, ?)");
        for (qsizetype i = 0; i < parsed.rows.size(); ++i) {
            const ParsedRates::Row &r = parsed.rows.at(i);
            db.exec(insertRate, {r.name, r.unit, r.price, r.number, QString::number(i + 1)});
        }
        const QString insertResource = QStringLiteral("INSERT INTO ") + target.resursTable
            + QStringLiteral(" (name, edizm, cena, norma, ras) values (?, ?, ?, ?, ?)");
        for (const ParsedRates::Resource &r : parsed.resources)
            db.exec(insertResource, {r.name, r.unit, r.price, r.norm, r.ras});
    }
    t.commit();
    return summary;
}

} // namespace

void writeMaterials(SqliteDatabase &db, const QString &listTable, const ParsedMaterials &parsed)
{
    if (MaterialLists::tableOf(listTable.mid(4).toInt()) != listTable)
        throw Error(ErrorCode::Programming,
                    QStringLiteral("Недопустимый список материалов: %1").arg(listTable));
    try {
        writeMaterialsWhole(db, listTable, parsed);
    } catch (const Error &e) {
        throw importFailed(db, e, QStringLiteral("Список материалов не изменён"));
    }
}

namespace {

void writeMaterialsWhole(SqliteDatabase &db, const QString &listTable,
                         const ParsedMaterials &parsed)
{
    Transaction t(db);
    db.exec(QStringLiteral("DELETE FROM ") + listTable);
    const QString insert = QStringLiteral("INSERT INTO ") + listTable
        + QStringLiteral(" (namemat, edizm, price, nummat, numpos) values (?, ?, ?, ?, ?)");
    for (qsizetype i = 0; i < parsed.rows.size(); ++i) {
        const MaterialListRow &r = parsed.rows.at(i);
        db.exec(insert, {r.name, r.unit, r.price, r.number, QString::number(i + 1)});
    }
    t.commit();
}

} // namespace
} // namespace CatalogueImport
} // namespace ruvo
