#include "core/common/SpreadsheetTable.h"

#include "core/common/TextUtil.h"
#include "office/DocumentConverter.h"
#include "office/Workbook.h"
#include "office/Worksheet.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace ruvo {

namespace {

Outcome unreadable(const QString &path, const QString &why)
{
    return Outcome::failed(
        QStringLiteral("Файл «%1» не читается: %2").arg(QFileInfo(path).fileName(), why));
}

// The separator the first line uses most, quoted parts aside.
QChar csvSeparator(QStringView text)
{
    int semicolons = 0, tabs = 0, commas = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\n')
            break;
        else if (c == u';')
            ++semicolons;
        else if (c == u'\t')
            ++tabs;
        else if (c == u',')
            ++commas;
    }
    if (semicolons >= tabs && semicolons >= commas && semicolons > 0)
        return u';';
    if (tabs >= commas && tabs > 0)
        return u'\t';
    return commas > 0 ? QChar(u',') : QChar(u';');
}

} // namespace

Expected<SpreadsheetTable> SpreadsheetTable::read(const QString &path,
                                                  const std::atomic_bool *cancelled)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"csv" || suffix == u"txt") {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return unreadable(path, file.errorString() + QLatin1Char('.'));
        return fromCsv(file.readAll());
    }
    try {
        office::Workbook book;
        if (suffix == u"ods") {
            // Our workbook layer reads xlsx; LibreOffice makes one of the sheet.
            if (office::DocumentConverter::program().isEmpty())
                return unreadable(path,
                                  QStringLiteral("для таблиц OpenDocument нужен LibreOffice, "
                                                 "а он не установлен."));
            QTemporaryDir dir;
            if (!dir.isValid())
                return unreadable(path, QStringLiteral("не удалось создать временную папку."));
            const office::ConversionResult converted = office::DocumentConverter::convert(
                path, dir.path(), QStringLiteral("xlsx"), 120000, cancelled);
            if (converted.status == office::ConversionResult::Status::Cancelled)
                return Outcome::cancelled();
            if (converted.status != office::ConversionResult::Status::Ok)
                return unreadable(path,
                                  converted.errorText.isEmpty()
                                      ? QStringLiteral("LibreOffice не преобразовал его в xlsx.")
                                      : converted.errorText);
            book.load(converted.outputPath);
        } else {
            book.load(path);
        }
        if (cancelled && *cancelled)
            return Outcome::cancelled();
        return fromSheet(*book.activeSheet());
    } catch (const Error &e) {
        return Outcome::fromError(e);
    }
}

SpreadsheetTable SpreadsheetTable::fromSheet(const office::Worksheet &sheet)
{
    SpreadsheetTable table;
    // Rows in order, each once: no cell is looked up across the sheet.
    for (const office::Worksheet::Row &row : sheet.rows()) {
        if (row.cells.empty())
            continue;
        QStringList cells(row.cells.back().column);
        for (const office::Cell &cell : row.cells) {
            if (cell.type != office::Cell::Type::Empty)
                cells[cell.column - 1] = sheet.text(row.number, cell.column);
        }
        while (table.rowCount() < row.number - 1)
            table.m_rows.emplace_back();
        table.add(std::move(cells));
    }
    // A row of formatted empty cells at the bottom is no row of the table.
    while (!table.m_rows.empty() && table.m_rows.back().isEmpty())
        table.m_rows.pop_back();
    return table;
}

SpreadsheetTable SpreadsheetTable::fromRows(const QList<QStringList> &rows)
{
    SpreadsheetTable table;
    for (const QStringList &row : rows)
        table.add(row);
    while (!table.m_rows.empty() && table.m_rows.back().isEmpty())
        table.m_rows.pop_back();
    return table;
}

SpreadsheetTable SpreadsheetTable::fromCsv(const QByteArray &data)
{
    const QString text = decodeLegacyText(data);
    const QChar separator = csvSeparator(text);
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    // A quote opens a quoted part only at the start of a field: inside an
    // unquoted one (Группа "А") it is a letter. A quote never closed is a
    // letter too, rather than the rest of the file in one name; past a few
    // of them every quote is, so a hostile file cannot make this quadratic.
    constexpr int maxUnclosed = 16;
    int unclosed = 0;
    bool fieldStart = true;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (fieldStart && c == u'"' && unclosed <= maxUnclosed) {
            QString quoted;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (text.at(j) == u'"') {
                    if (j + 1 < n && text.at(j + 1) == u'"') {
                        quoted += u'"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                quoted += text.at(j++);
            }
            fieldStart = false;
            if (closed) {
                cell += quoted;
                i = j + 1;
            } else {
                ++unclosed;
                cell += c;
                ++i;
            }
            continue;
        }
        fieldStart = false;
        if (c == separator) {
            row << cell;
            cell.clear();
            fieldStart = true;
        } else if (c == u'\n') {
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
            fieldStart = true;
        } else if (c != u'\r') {
            cell += c;
        }
        ++i;
    }
    if (!cell.isEmpty() || !row.isEmpty())
        rows << (row << cell);
    // A number written with a point reads as a sheet shows it: decimal comma.
    static const QRegularExpression pointNumber(QStringLiteral("^\\s*-?\\d+\\.\\d+\\s*$"));
    for (QStringList &r : rows) {
        for (QString &c : r) {
            if (c.contains(u'.') && pointNumber.match(c).hasMatch())
                c.replace(u'.', u',');
        }
    }
    return fromRows(rows);
}

void SpreadsheetTable::add(QStringList cells)
{
    int last = 0;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        cells[i] = trimLow(cells.at(i));
        if (!cells.at(i).isEmpty())
            last = int(i) + 1;
    }
    cells.resize(last);
    m_columns = std::max(m_columns, last);
    m_rows.push_back(std::move(cells));
}

QString SpreadsheetTable::text(int row, int column) const
{
    if (row < 1 || row > rowCount() || column < 1)
        return {};
    return m_rows[size_t(row - 1)].value(column - 1);
}

SpreadsheetTable::Cell SpreadsheetTable::find(const QString &word) const
{
    for (int r = 0; r < rowCount(); ++r) {
        const QStringList &cells = m_rows[size_t(r)];
        for (qsizetype c = 0; c < cells.size(); ++c) {
            if (!cells.at(c).isEmpty() && lowerText(cells.at(c)).contains(word))
                return {r + 1, int(c) + 1};
        }
    }
    return {};
}

QString SpreadsheetTable::fileFilter()
{
    return QStringLiteral("Файлы Excel (*.xls *.xlsx);;Таблицы OpenDocument и CSV (*.ods *.csv);;"
                          "Все файлы (*)");
}

} // namespace ruvo
