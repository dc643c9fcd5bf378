#include "office/XlsReader.h"

#include "office/Error.h"
#include "office/Workbook.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <freexl.h>

namespace ruvo::office {

namespace {

struct Handle
{
    const void *h = nullptr;
    ~Handle()
    {
        if (h)
            freexl_close(h);
    }
};

Error xlsError(const QString &path, const QString &what)
{
    return Error(ErrorCode::Document, 
        QStringLiteral("Файл «%1» не читается: %2.").arg(QFileInfo(path).fileName(), what));
}

QString dateText(const char *iso)
{
    const QString s = QString::fromUtf8(iso);
    const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    if (!d.isValid())
        return s;
    return s.size() > 10 ? d.toString(u"dd.MM.yyyy") + s.mid(10) : d.toString(u"dd.MM.yyyy");
}

} // namespace

void XlsReader::read(const QString &path, Workbook &book)
{
    Handle handle;
    const QByteArray native = QFile::encodeName(path);
    const int rc = freexl_open(native.constData(), &handle.h);
    if (rc != FREEXL_OK) {
        handle.h = nullptr;
        throw xlsError(path,
                       QStringLiteral("это не книга Excel или файл повреждён (код %1)").arg(rc));
    }
    unsigned int info = 0;
    if (freexl_get_info(handle.h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK
        && info == FREEXL_BIFF_OBFUSCATED)
        throw xlsError(path, QStringLiteral("файл защищён паролем"));
    unsigned int sheetCount = 0;
    if (freexl_get_info(handle.h, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK
        || sheetCount == 0)
        throw xlsError(path, QStringLiteral("в книге нет листов"));

    for (unsigned int s = 0; s < sheetCount; ++s) {
        const char *utf8 = nullptr;
        QString name;
        if (freexl_get_worksheet_name(handle.h, quint16(s), &utf8) == FREEXL_OK && utf8)
            name = QString::fromUtf8(utf8);
        if (name.isEmpty() || book.sheet(name))
            name = QStringLiteral("Лист%1").arg(s + 1);
        Worksheet *ws = book.addSheet(name);
        if (freexl_select_active_worksheet(handle.h, quint16(s)) != FREEXL_OK)
            throw xlsError(path, QStringLiteral("лист %1 не читается").arg(s + 1));
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(handle.h, &rows, &cols) != FREEXL_OK)
            throw xlsError(path, QStringLiteral("лист %1 не читается").arg(s + 1));
        rows = std::min<unsigned int>(rows, CellRef::MaxRow);
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < cols && c < CellRef::MaxColumn; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(handle.h, r, c, &v) != FREEXL_OK)
                    continue;
                const int row = int(r) + 1, col = int(c) + 1;
                switch (v.type) {
                case FREEXL_CELL_INT:
                    ws->setNumber(row, col, v.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    ws->setNumber(row, col, v.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    if (v.value.text_value && *v.value.text_value)
                        ws->setText(row, col, QString::fromUtf8(v.value.text_value));
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    if (v.value.text_value)
                        ws->setText(row, col, dateText(v.value.text_value));
                    break;
                default:
                    break;
                }
            }
        }
    }
}

} // namespace ruvo::office
