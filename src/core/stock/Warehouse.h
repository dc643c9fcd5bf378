#pragma once

#include "core/stock/StockLine.h"

#include <QByteArray>
#include <QDate>
#include <optional>

namespace ruvo {

class SqliteDatabase;
class SpreadsheetTable;

// Who receives an issue: the document's customer and object (display form)
// and its date at that moment.
struct IssueParty
{
    QString customer;
    QString object;
    QDate date;
};

// What an issue did.
struct IssueResult
{
    double remainder = 0; // left on the stock line; 0 when the line went
    QString estimateMaterialId; // `_id` of the estimate's materials line
    // The estimate already listed the material at that price: the quantity
    // went onto that line, which now holds `estimateQuantity`.
    bool joined = false;
    QString estimateQuantity;
};

// The warehouse stock of listmat.db: receipts, edits, the spreadsheet import
// and export, and issues to a job. Failures of a database throw Error and
// leave the stock as it was; what a user must read comes as an Outcome.
class Warehouse
{
public:
    explicit Warehouse(SqliteDatabase &stock);

    // Every line in table order, sums as stored.
    QList<StockLine> lines();
    std::optional<StockLine> line(const QString &id);

    // The line a receipt of this material adds to: same name, and the same
    // price read as a number.
    std::optional<StockLine> matching(const QString &name, const QString &price);
    // "Найдено соответствие": adds a typed quantity to a stored line and
    // stores every column of it.
    Expected<StockLine> addTo(const StockLine &line, const QString &quantityText);
    // A material of the estimate becomes a new line (its id is set).
    void receive(StockLine &line);

    // One cell edited in the grid: "." becomes "," in number cells and the
    // sum follows quantity and price. A line that was never stored is
    // inserted whole. A negative quantity, price, sum or limit is refused
    // and nothing is written.
    [[nodiscard]] Outcome storeCell(StockLine &line, StockColumn column);
    void remove(const QString &id);
    // "Очистить склад".
    void clear();

    // The lines of a sheet: the first row is the header; columns 1 to 8 are
    // name, unit, quantity, price, sum, limit, date and client. Rows with
    // every one of those cells empty are skipped.
    static QList<StockLine> parseSheet(const SpreadsheetTable &table);
    // Replaces the whole stock by `lines` in one transaction.
    void replace(const QList<StockLine> &lines);
    // "Загрузить склад из файла Excel": the file is read whole first; a file
    // that cannot be read, or holds no line, leaves the stock as it was. The number of lines
    // read, or why not.
    Expected<int> importFile(const QString &path);
    // The workbook "Отправить склад в Excel" opens: a header row, then one
    // row per line as stored.
    static QByteArray workbook(const QList<StockLine> &lines);

    // Issues `quantityText` of a stock line to a job: the estimate's
    // materials get that quantity (at the stock price, or 0 for a customer's
    // material) on the line of the same name, unit and price when there is
    // one, else on a new line; a sale in the cash database's issue table, and
    // the stock line lowered or, at 0, deleted. The three writes commit
    // together or not at all. Refused for a quantity that is not a number,
    // is 0 or less, or exceeds the stock ("Превышает имеющееся количество").
    Expected<IssueResult> issue(const QString &lineId, const QString &quantityText,
                                const IssueParty &party, SqliteDatabase &cash,
                                SqliteDatabase &estimate, bool customersMaterial = false);

private:
    SqliteDatabase &m_db;
};

} // namespace ruvo
