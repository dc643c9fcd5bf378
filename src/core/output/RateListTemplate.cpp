#include "core/output/RateListTemplate.h"

#include "office/OfficeError.h"
#include "office/Range.h"
#include "office/Workbook.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace ruvo::RateListTemplate {

using office::Color;
using office::HAlign;
using office::Range;
using office::VAlign;

QString fileName()
{
    return QStringLiteral("Шаблон Расценки.xlsx");
}

void build(office::Workbook &book)
{
    office::Worksheet &s = *book.sheet(0);
    s.setName(QStringLiteral("Расценки"));
    const double widths[] = {15, 47, 9, 12, 10};
    for (int c = 1; c <= 5; ++c)
        s.setColumnWidth(c, widths[c - 1]);

    s.setText(1, 1, QStringLiteral("Прайс-лист"));
    s.range(1, 1, 1, 1)
        .setBold()
        .setFontSize(12)
        .setFontColor(Color::fromArgb(0xFF1F3864))
        .setVerticalAlignment(VAlign::Center);
    s.range(1, 2, 1, 4)
        .merge()
        .setItalic()
        .setHorizontalAlignment(HAlign::Right)
        .setVerticalAlignment(VAlign::Center);
    s.setRowHeight(1, 24);

    const QStringList heads = {QStringLiteral("Шифр"), QStringLiteral("Наименование работ"),
                               QStringLiteral("Ед. изм."), QStringLiteral("Цена")};
    for (int c = 1; c <= heads.size(); ++c)
        s.setText(2, c, heads.at(c - 1));
    s.range(2, 1, 2, 4)
        .setBold()
        .setWrapText()
        .setHorizontalAlignment(HAlign::Center)
        .setVerticalAlignment(VAlign::Center)
        .setInteriorColor(Color::fromArgb(0xFFDDE4EE))
        .setBorders(Range::Continuous, Range::Medium);
    s.setRowHeight(2, 27);

    office::PageSetup &p = s.pageSetup();
    p.orientation = office::PageSetup::Orientation::Portrait;
    p.paperSize = 9;
    p.fitToPage = true;
    p.fitToWidth = 1;
    p.fitToHeight = 0;
    p.hasMargins = true;
    p.left = 0.6;
    p.right = 0.4;
    p.top = 0.5;
    p.bottom = 0.6;
    p.headerMargin = 0.3;
    p.footerMargin = 0.3;
    p.footer = QStringLiteral("&8&CСтраница &P из &N");
}

QByteArray xlsx()
{
    office::Workbook book;
    build(book);
    return book.toXlsx();
}

bool writeIfMissing(const QString &shFolder, QString *error)
{
    const QString path = QDir(shFolder).filePath(fileName());
    if (QFile::exists(path))
        return true;
    QString cause;
    try {
        const QByteArray data = xlsx();
        QDir().mkpath(shFolder);
        QSaveFile f(path);
        if (f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.commit())
            return true;
        cause = f.errorString();
    } catch (const office::OfficeError &e) {
        cause = e.message();
    }
    if (error)
        *error = fileName() + QStringLiteral(": ") + cause;
    return false;
}

} // namespace ruvo::RateListTemplate
