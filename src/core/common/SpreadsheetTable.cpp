/*
 * Reads the active sheet of a spreadsheet file into a table of filled cells, or streams its rows
 * to a SheetRowSink. The file suffix picks the path: CSV and text files are split by csvRows, ODS
 * is first converted to xlsx by LibreOffice, and other files go to the workbook layer. readRows
 * tries the streaming reader on zip packages first and falls back to a whole-workbook read,
 * restarting the sink, when that reader answers NeedsWorkbook. The table keeps all cells in one
 * vector with one span per row, so addCell needs rows in ascending order and lookups are binary
 * searches.
 */
#include "core/common/SpreadsheetTable.h"

#include "core/common/TextUtil.h"
#include "office/DocumentConverter.h"
#include "office/SheetStreamReader.h"
#include "office/Workbook.h"
#include "office/Worksheet.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <exception>
#include <limits>

namespace ruvo {

namespace {

// Only the file name goes into the message, with the reason appended. When fromCsv(QByteArray)
// passes an empty name, the quotes stay empty.
Outcome unreadable(const QString &path, const QString &why)
{
    return Outcome::failed(
        QStringLiteral("Файл «%1» не читается: %2").arg(QFileInfo(path).fileName(), why));
}

// The separator the first line uses most, quoted parts aside.
QChar csvSeparator(QStringView text)
{
    // Only the first line is counted, and only as far as the first decoded chunk reaches. Ties go
    // to semicolon, then tab, then comma: "a;b,c,d" gives comma (1 against 2), "a;b\tc" gives
    // semicolon (1 against 1), and a line with none of them counts as semicolon-separated.
    int semicolons = 0, tabs = 0, commas = 0;
    bool quoted = false;
    for (const QChar c : text) {
        // A doubled quote toggles twice and leaves the state as it was. A newline inside quotes
        // does not end the first line.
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

// A file written by a script may keep formulas without their values: the
// workbook engine computes those; a value the file keeps stays as it is.
void computeMissingValues(office::Workbook &book)
{
    // Copies of the formula cells whose value the file keeps. They are written back after
    // recalculate(), which may overwrite them.
    struct Kept
    {
        int sheet;
        int row;
        office::Cell cell;
    };
    QList<Kept> kept;
    bool missing = false;
    for (int s = 0; s < book.sheetCount(); ++s) {
        for (const office::Worksheet::Row &row : book.sheet(s)->rows()) {
            for (const office::Cell &cell : row.cells) {
                if (!cell.hasFormula())
                    continue;
                if (cell.hasCachedValue)
                    kept.append({s, row.number, cell});
                else
                    missing = true;
            }
        }
    }
    // Recalculation runs only when some formula lacks a value, so a file that keeps all its values
    // is never recomputed.
    if (!missing)
        return;
    book.recalculate();
    // Each kept cell is written back through the reference cellAt returns, so the file's own value
    // wins over the computed one.
    for (const Kept &k : std::as_const(kept))
        book.sheet(k.sheet)->cellAt(k.row, k.cell.column) = k.cell;
}

} // namespace

Expected<SpreadsheetTable> SpreadsheetTable::read(const QString &path,
                                                  const std::atomic_bool *cancelled)
{
    // The suffix alone decides the format, not the content. A .txt file is split as CSV too.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"csv" || suffix == u"txt") {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return unreadable(path, file.errorString() + QLatin1Char('.'));
        return fromCsv(file, QFileInfo(path).fileName(), cancelled);
    }
    try {
        office::Workbook book;
        // MaxCells is passed to every load below, the converted ODS file included.
        const office::ReadOptions readOptions {true, MaxCells};
        if (suffix == u"ods") {
            // Our workbook layer reads xlsx; LibreOffice makes one of the sheet.
            if (office::DocumentConverter::program().isEmpty())
                return unreadable(path,
                                  QStringLiteral("для таблиц OpenDocument нужен LibreOffice, "
                                                 "а он не установлен."));
            // The converted file lives in this folder, which is removed when the block closes, so
            // book.load must run inside the block.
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
            book.load(converted.outputPath, readOptions);
        } else {
            book.load(path, readOptions);
        }
        // Cancellation is checked after the load because load() takes no flag; a cancelled
        // conversion was already reported above.
        if (cancelled && *cancelled)
            return Outcome::cancelled();
        computeMissingValues(book);
        return fromSheet(*book.activeSheet());
    } catch (const Error &e) {
        return Outcome::fromError(e);
    }
}

Outcome SpreadsheetTable::readRows(const QString &path, SheetRowSink &sink,
                                   const std::atomic_bool *cancelled)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"csv" || suffix == u"txt") {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return unreadable(path, file.errorString() + QLatin1Char('.'));
        return csvRows(file, QFileInfo(path).fileName(), cancelled, MaxCells, sink);
    }
    // The streamed path is tried only for a file that begins with "PK" (a zip package) and is no
    // bigger than MaxPackageSize. ODS, .xls and oversized files go straight to read().
    bool zipped = false;
    if (suffix != u"ods") {
        QFile file(path);
        // A file too big for the workbook reader is refused by it, as before.
        zipped = file.open(QIODevice::ReadOnly) && file.peek(2) == "PK"
            && file.size() <= office::Workbook::MaxPackageSize;
    }
    if (zipped) {
        // What the sink throws is its own failure, not the file's: it passes on.
        std::exception_ptr sinkFailure;
        try {
            // One SheetRow is reused for every streamed row, so its cell vector keeps its
            // capacity.
            SheetRow row;
            const auto result = office::SheetStreamReader::read(
                path, MaxCells, [&](const office::StreamedRow &streamed) {
                    // Returning false ends the streaming; the same happens when the sink answers
                    // false.
                    if (cancelled && *cancelled)
                        return false;
                    row.number = streamed.number;
                    row.cells.clear();
                    for (const office::StreamedRow::Cell &c : streamed.cells) {
                        QString text = trimLow(c.text);
                        if (!text.isEmpty())
                            row.cells.emplace_back(c.column, std::move(text));
                    }
                    // A row whose cells are all blank after trimming is skipped and never reaches
                    // the sink.
                    if (row.cells.empty())
                        return true;
                    try {
                        return sink.row(row);
                    } catch (...) {
                        sinkFailure = std::current_exception();
                        return false;
                    }
                });
            // This rethrow is inside the try; if it is an Error, the catch below rethrows it
            // unchanged instead of wrapping it as a file failure.
            if (sinkFailure)
                std::rethrow_exception(sinkFailure);
            if (cancelled && *cancelled)
                return Outcome::cancelled();
            // Any answer other than NeedsWorkbook ends the read, including one where the sink
            // stopped it.
            if (result != office::SheetStreamReader::Result::NeedsWorkbook)
                return Outcome::ok();
        } catch (const Error &e) {
            if (sinkFailure)
                throw;
            // Reader errors are reported with the file name, under the Document code.
            const Error wrapped(ErrorCode::Document,
                                QStringLiteral("Файл «%1» не читается. %2")
                                    .arg(QFileInfo(path).fileName(), e.message()));
            return Outcome::fromError(wrapped);
        }
        // Formulas to compute or rows to merge: the workbook reader reads it whole.
        sink.restart();
    }
    // Reached for ODS, non-zip and oversized files, and after NeedsWorkbook, once the sink has
    // been restarted to drop the rows the stream already gave it.
    Expected<SpreadsheetTable> table = read(path, cancelled);
    if (!table)
        return table.outcome();
    // The sink stopping the rows is not a failure, so giveRows' answer is ignored.
    table->giveRows(sink);
    return Outcome::ok();
}

// Merges the two ascending lists m_spans and m_uncomputedRows. With spans for rows 1 and 3 and
// uncomputed rows 2, 3 and 5, the sink gets: 1; 2 empty and uncomputed; 3 with cells and
// uncomputed; 5 empty and uncomputed.
bool SpreadsheetTable::giveRows(SheetRowSink &sink) const
{
    SheetRow row;
    auto uncomputed = m_uncomputedRows.cbegin();
    // A row whose formulas gave nothing has no cell here but is named still.
    const auto giveUncomputedBefore = [&](int number) {
        for (; uncomputed != m_uncomputedRows.cend() && *uncomputed < number; ++uncomputed) {
            SheetRow empty;
            empty.number = *uncomputed;
            empty.uncomputed = true;
            if (!sink.row(empty))
                return false;
        }
        return true;
    };
    for (const RowSpan &span : m_spans) {
        if (!giveUncomputedBefore(span.number))
            return false;
        row.number = span.number;
        // The shared iterator has already passed every smaller uncomputed row, so an equal number
        // here means this span's row is the uncomputed one.
        row.uncomputed = uncomputed != m_uncomputedRows.cend() && *uncomputed == span.number;
        if (row.uncomputed)
            ++uncomputed;
        row.cells.clear();
        for (size_t c = span.first; c < rowEnd(span); ++c)
            row.cells.emplace_back(m_cells[c].column, m_cells[c].text);
        if (!sink.row(row))
            return false;
    }
    // INT_MAX as the bound flushes the uncomputed rows that come after the last row with cells.
    return giveUncomputedBefore(std::numeric_limits<int>::max());
}

QString SheetRow::text(int column) const
{
    // The binary search needs cells in ascending column order, which every reader here produces.
    const auto it = std::lower_bound(cells.begin(), cells.end(), column,
                                     [](const auto &cell, int c) { return cell.first < c; });
    return it != cells.end() && it->first == column ? it->second : QString();
}

// sheet.rows() must come in ascending order with ascending columns, because addCell appends spans
// and never sorts them.
SpreadsheetTable SpreadsheetTable::fromSheet(const office::Worksheet &sheet)
{
    SpreadsheetTable table;
    // Rows in order, each once: no cell is looked up across the sheet.
    for (const office::Worksheet::Row &row : sheet.rows()) {
        bool uncomputed = false;
        for (const office::Cell &cell : row.cells) {
            // sheet.text gives the cell's shown text, not its raw value; typed-empty cells are
            // skipped.
            if (cell.type != office::Cell::Type::Empty)
                table.addCell(row.number, cell.column, sheet.text(row.number, cell.column));
            // Every cell is checked, Empty ones included, so a row is flagged even when its other
            // cells hold values.
            uncomputed = uncomputed || (cell.hasFormula() && !cell.hasCachedValue);
        }
        if (uncomputed)
            table.m_uncomputedRows.append(row.number);
    }
    return table;
}

// Rows are numbered by position, so an empty QStringList still uses up a row number.
SpreadsheetTable SpreadsheetTable::fromRows(const QList<QStringList> &rows)
{
    SpreadsheetTable table;
    for (qsizetype r = 0; r < rows.size(); ++r)
        table.addRow(int(r) + 1, rows.at(r));
    return table;
}

Expected<SpreadsheetTable> SpreadsheetTable::fromCsv(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return fromCsv(buffer, QString());
}

Expected<SpreadsheetTable> SpreadsheetTable::fromCsv(QIODevice &device, const QString &fileName,
                                                     const std::atomic_bool *cancelled,
                                                     qint64 maxCells)
{
    // A sink that builds a table from the CSV rows; restart() drops whatever it has collected.
    struct Collect : SheetRowSink
    {
        SpreadsheetTable table;
        bool row(const SheetRow &row) override
        {
            for (const auto &[column, text] : row.cells)
                table.addCell(row.number, column, text);
            return true;
        }
        void restart() override { table = SpreadsheetTable(); }
    } collect;
    // A failed or cancelled outcome is returned as it is, and the partly collected table is
    // dropped.
    if (const Outcome o = csvRows(device, fileName, cancelled, maxCells, collect); !o.succeeded())
        return o;
    return std::move(collect.table);
}

Outcome SpreadsheetTable::csvRows(QIODevice &device, const QString &fileName,
                                  const std::atomic_bool *cancelled, qint64 maxCells,
                                  SheetRowSink &sink)
{
    // The device is read and decoded 1 MiB at a time, so a large file is never held whole.
    constexpr qint64 chunkSize = 1 << 20;
    // A byte-order mark decides; without one UTF-8 when the whole file
    // decodes cleanly, else the old Windows Cyrillic code page.
    std::optional<QStringConverter::Encoding> encoding
        = QStringConverter::encodingForData(device.peek(4));
    // Without a mark, the whole file goes through a UTF-8 decoder once, stopping at the first bad
    // sequence. A file with one bad byte after 3 MB is read up to that byte and then falls back to
    // Windows-1251.
    if (!encoding) {
        QStringDecoder utf8(QStringConverter::Utf8);
        while (!device.atEnd() && !utf8.hasError()) {
            const QString piece = utf8.decode(device.read(chunkSize));
            Q_UNUSED(piece);
        }
        if (!utf8.hasError())
            encoding = QStringConverter::Utf8;
        // The UTF-8 test consumed the device, so it must be rewound before the real read; a device
        // that cannot seek fails here.
        if (!device.seek(0))
            return unreadable(fileName, device.errorString() + QLatin1Char('.'));
    }
    // With no encoding the decoder is built but unused, and fromCp1251 decodes instead.
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    QString buf;
    qsizetype i = 0;
    bool eof = false;
    // Drops what was read, then decodes the next piece of the file.
    const auto refill = [&] {
        const QByteArray bytes = device.read(chunkSize);
        eof = bytes.isEmpty();
        // fromCp1251 maps each byte on its own, so chunk boundaries do not matter. The UTF-8
        // decoder keeps state and carries a multi-byte sequence split across chunks into the next
        // call.
        const QString text = encoding ? QString(decoder.decode(bytes)) : fromCp1251(bytes);
        // The unread tail from i is kept in front of the new text, so a quoted part still being
        // scanned stays whole after a refill.
        buf = buf.mid(i) + text;
        i = 0;
    };
    refill();
    // The separator is fixed once, from the first decoded chunk, and used for the whole file.
    const QChar separator = csvSeparator(buf);

    QStringList row;
    QString cell;
    int rowNumber = 0;
    qint64 cellCount = 0;
    SheetRow given;
    bool stopped = false;
    // A number written with a point reads as a sheet shows it: decimal comma.
    static const QRegularExpression pointNumber(QStringLiteral("^\\s*-?\\d+\\.\\d+\\s*$"));
    // rowNumber counts every line, empty ones too, so row numbers match the file's lines except
    // where a quoted field holds line breaks.
    const auto endRow = [&]() -> Outcome {
        row << std::exchange(cell, QString());
        ++rowNumber;
        for (QString &c : row) {
            if (c.contains(u'.') && pointNumber.match(c).hasMatch())
                c.replace(u'.', u',');
        }
        given.number = rowNumber;
        given.cells.clear();
        for (qsizetype c = 0; c < row.size(); ++c) {
            QString text = trimLow(row[c]);
            if (!text.isEmpty())
                given.cells.emplace_back(int(c) + 1, std::move(text));
        }
        row.clear();
        if (given.cells.empty())
            return Outcome::ok();
        // The row and cell limits are checked only for rows with a filled cell; blank lines are
        // skipped before these checks.
        if (rowNumber > MaxRows)
            return Outcome::refused(
                QStringLiteral("В файле больше %1 строк: столько программа не читает. "
                               "Разделите файл на части.")
                    .arg(MaxRows));
        cellCount += qint64(given.cells.size());
        if (cellCount > maxCells)
            return Outcome::refused(office::Workbook::tooManyCellsMessage(maxCells));
        // A sink answering false sets stopped; the loop then returns success without reading the
        // rest.
        stopped = !sink.row(given);
        return Outcome::ok();
    };
    // A quote opens a quoted part only at the start of a field: inside an
    // unquoted one (Группа "А") it is a letter. A quote never closed is a
    // letter too, rather than the rest of the file in one name; so is one
    // not closed within a megabyte of text, and past a few of them every
    // quote is, so a hostile file cannot make this quadratic.
    constexpr int maxUnclosed = 16;
    constexpr qsizetype maxQuoted = 1 << 20;
    int unclosed = 0;
    bool fieldStart = true;
    for (;;) {
        if (i >= buf.size()) {
            if (eof)
                break;
            if (cancelled && *cancelled)
                return Outcome::cancelled();
            refill();
            continue;
        }
        const QChar c = buf.at(i);
        // Quoted parts are tried while unclosed is at most 16, so after 17 unclosed quotes every
        // later quote is a plain letter.
        if (fieldStart && c == u'"' && unclosed <= maxUnclosed) {
            QString quoted;
            qsizetype j = i + 1;
            bool closed = false;
            // The scan stops after maxQuoted characters from the opening quote, whatever the
            // buffer holds.
            while (j < buf.size() && j - i <= maxQuoted) {
                if (buf.at(j) == u'"') {
                    if (j + 1 < buf.size() && buf.at(j + 1) == u'"') {
                        quoted += u'"';
                        j += 2;
                        continue;
                    }
                    // A quote at the end of what is read may still be doubled.
                    closed = j + 1 < buf.size() || eof;
                    break;
                }
                quoted += buf.at(j++);
            }
            // The part is still open, more input remains and the limit is not reached: refill and
            // rescan it from i, which the refill kept at the buffer's start.
            if (!closed && !eof && j - i <= maxQuoted) {
                refill();
                continue;
            }
            fieldStart = false;
            // Text after a closing quote is added to the cell as plain letters: "a"b gives ab. An
            // unclosed quote becomes one letter, and scanning goes on after it.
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
        // Outside quotes, carriage returns are dropped wherever they stand; inside quotes they
        // stay in the cell.
        if (c == separator) {
            row << std::exchange(cell, QString());
            fieldStart = true;
        } else if (c == u'\n') {
            if (const Outcome o = endRow(); !o.succeeded())
                return o;
            if (stopped)
                return Outcome::ok();
            fieldStart = true;
        } else if (c != u'\r') {
            cell += c;
        }
        ++i;
    }
    // Read errors can only be checked on file devices; a QBuffer or other device is not checked
    // here.
    if (const auto *file = qobject_cast<QFileDevice *>(&device);
        file && file->error() != QFileDevice::NoError)
        return unreadable(fileName, file->errorString() + QLatin1Char('.'));
    // This flushes a last line with no trailing newline; a file that ends in a newline has nothing
    // left here.
    if (!cell.isEmpty() || !row.isEmpty()) {
        if (const Outcome o = endRow(); !o.succeeded())
            return o;
    }
    return Outcome::ok();
}

// Column numbers follow list positions from 1, and empty entries are still counted as columns.
void SpreadsheetTable::addRow(int number, QStringList cells)
{
    for (qsizetype c = 0; c < cells.size(); ++c)
        addCell(number, int(c) + 1, std::move(cells[c]));
}

// Rows must come in ascending order and columns ascending within a row. A call with the last row's
// number extends that row's span, and any other number opens a new span.
void SpreadsheetTable::addCell(int number, int column, QString text)
{
    text = trimLow(text);
    if (text.isEmpty())
        return;
    if (m_spans.empty() || m_spans.back().number != number)
        m_spans.push_back({number, m_cells.size()});
    m_cells.push_back({column, std::move(text)});
    // m_rowCount is the highest numbered row holding a filled cell, not the number of such rows:
    // filled rows 2 and 7 give 7.
    m_rowCount = std::max(m_rowCount, number);
    m_columns = std::max(m_columns, column);
}

const SpreadsheetTable::RowSpan *SpreadsheetTable::findRow(int number) const
{
    const auto it = std::lower_bound(m_spans.begin(), m_spans.end(), number,
                                     [](const RowSpan &s, int n) { return s.number < n; });
    return it != m_spans.end() && it->number == number ? &*it : nullptr;
}

// row must be an element of m_spans, because its index comes from pointer arithmetic. A row ends
// where the next span begins, or at the end of m_cells for the last one.
size_t SpreadsheetTable::rowEnd(const RowSpan &row) const
{
    const size_t index = size_t(&row - m_spans.data());
    return index + 1 < m_spans.size() ? m_spans[index + 1].first : m_cells.size();
}

QString SpreadsheetTable::text(int row, int column) const
{
    const RowSpan *span = findRow(row);
    if (!span)
        return {};
    const auto begin = m_cells.begin() + qsizetype(span->first);
    const auto end = m_cells.begin() + qsizetype(rowEnd(*span));
    const auto it
        = std::lower_bound(begin, end, column, [](const Entry &e, int c) { return e.column < c; });
    return it != end && it->column == column ? it->text : QString();
}

// Every cell is lower-cased in turn and scanned linearly. An empty word matches the first filled
// cell, and no match gives row 0.
SpreadsheetTable::Cell SpreadsheetTable::find(const QString &word) const
{
    for (const RowSpan &span : m_spans) {
        for (size_t c = span.first; c < rowEnd(span); ++c) {
            if (lowerText(m_cells[c].text).contains(word))
                return {span.number, m_cells[c].column};
        }
    }
    return {};
}

QString SpreadsheetTable::fileFilter()
{
    // Uses Qt's file-dialog filter syntax: ";;" separates the entries, and each pattern list sits
    // in parentheses.
    return QStringLiteral("Файлы Excel (*.xls *.xlsx);;Таблицы OpenDocument и CSV (*.ods *.csv);;"
                          "Все файлы (*)");
}

} // namespace ruvo
