/*
 * Builds the bundled spreadsheet templates in code and writes any that are absent into the Sh
 * folder. Each Kind maps to a file name through fileName and to a layout routine through build,
 * which renames the first sheet and fills it through buildEstimate, buildOffer or buildLocal. xlsx
 * runs build on a fresh Workbook and serialises it. writeMissingTemplates passes every template to
 * writeIfMissing, which calls the content function only after finding the file absent or
 * unreadable; this includes the templates made by the rate list, KS-2, invoice and contract code,
 * and prim.txt. Failures are collected, and each remaining file is still tried.
 */
#include "core/output/DocumentTemplates.h"

#include "core/catalogue/RateNote.h"
#include "core/output/Contract.h"
#include "core/output/InvoiceTemplate.h"
#include "core/output/Ks2Template.h"
#include "core/output/RateListTemplate.h"
#include "core/output/SheetCells.h"

#include "office/Error.h"
#include "office/FileWrite.h"
#include "office/Range.h"
#include "office/Workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

namespace ruvo::DocumentTemplates {

using office::Color;
using office::HAlign;
using office::Range;
using office::VAlign;
using office::Workbook;
using office::Worksheet;

namespace {

// headerFill is shared by the heading rows that tableHead draws and by the offer's materials band,
// so changing it recolours both.
const Color headerFill = Color::fromArgb(0xFFDDE4EE);
const Color titleColor = Color::fromArgb(0xFF1F3864);
const Color captionColor = Color::fromArgb(0xFF595959);

// Widths go to consecutive columns starting at column 1, one per list entry; columns beyond the
// end of the list are left untouched.
void widths(Worksheet &s, std::initializer_list<double> list)
{
    int c = 1;
    for (double w : list)
        s.setColumnWidth(c++, w);
}

// Captions are bold and top-aligned so they line up with the top-aligned value cells beside them
// when those wrap onto several lines.
void caption(Worksheet &s, int row, int column, const QString &text)
{
    s.setText(row, column, text);
    s.range(row, column, row, column).setBold().setVerticalAlignment(VAlign::Top);
}

// The table's heading row and its row of column numbers below.
void tableHead(Worksheet &s, int row, const QList<std::pair<QString, int>> &columns)
{
    // c is the sheet column where the next heading starts, and number counts headings rather than
    // columns. In the estimate, "Наименование работ" fills columns 2–6 yet gets the single number
    // 2, and "Сумма" lands in column 10 with number 6.
    int c = 1;
    int number = 1;
    for (const auto &[text, span] : columns) {
        s.setText(row, c, text);
        s.setText(row + 1, c, QString::number(number++));
        // Both the heading and its number are merged over the same span, so each number stays
        // under its heading.
        if (span > 1) {
            s.range(row, c, row, c + span - 1).merge();
            s.range(row + 1, c, row + 1, c + span - 1).merge();
        }
        c += span;
    }
    // c has moved one past the last column. For the estimate the spans add up to 1+5+1+1+1+1 = 10,
    // so last is 10, which matches the ten widths set for that sheet.
    const int last = c - 1;
    s.range(row, 1, row, last)
        .setBold()
        .setFontSize(9)
        .setWrapText()
        .setHorizontalAlignment(HAlign::Center)
        .setVerticalAlignment(VAlign::Center)
        .setInteriorColor(headerFill)
        .setBorders(Range::Continuous, Range::Thin);
    s.range(row + 1, 1, row + 1, last)
        .setFontSize(8)
        .setItalic()
        .setHorizontalAlignment(HAlign::Center)
        .setBorders(Range::Continuous, Range::Thin);
    // Only the heading row gets the extra height for wrapped text; the number row keeps its own
    // height.
    s.setRowHeight(row, 27);
}

// Lays out the ten-column estimate. The merged I:J cell beside "Сметная стоимость" on row 5 is the
// one the estimate layout later fills with a reference to the grand total, so it already carries
// the money format and underline.
void buildEstimate(Worksheet &s)
{
    widths(s, {10, 11, 10, 10, 10, 11, 8, 9, 11, 13});
    s.setRowHeight(1, 6);
    s.setText(2, 1, QStringLiteral("СМЕТА"));
    s.setText(3, 1, QStringLiteral("На строительно-монтажные работы"));
    // Rows 2–4 are merged across all ten columns so their text centres over the whole table width.
    for (int r = 2; r <= 4; ++r)
        s.range(r, 1, r, 10).merge().setHorizontalAlignment(HAlign::Center);
    s.range(2, 1, 2, 10).setBold().setFontSize(16).setFontColor(titleColor);
    s.range(3, 1, 3, 10).setFontSize(11);
    s.setRowHeight(2, 24);
    s.setText(5, 5, QStringLiteral("Сметная стоимость"));
    s.range(5, 5, 5, 8).merge().setHorizontalAlignment(HAlign::Right).setBold();
    s.range(5, 9, 5, 10)
        .merge()
        .setBold()
        .setFontSize(11)
        .setNumberFormat(u"# ##0,00")
        .setHorizontalAlignment(HAlign::Right)
        .setBorder(Range::EdgeBottom, Range::Continuous, Range::Thin);
    caption(s, 7, 1, QStringLiteral("Заказчик:"));
    caption(s, 8, 1, QStringLiteral("Объект:"));
    caption(s, 9, 1, QStringLiteral("Подрядчик:"));
    caption(s, 10, 1, QStringLiteral("Наименование работ:"));
    s.range(7, 3, 10, 8).setVerticalAlignment(VAlign::Top);
    // The heading sits on row 13 and its column numbers on row 14.
    tableHead(s, 13,
              {{QStringLiteral("Шифр"), 1},
               {QStringLiteral("Наименование работ"), 5},
               {QStringLiteral("Ед. изм."), 1},
               {QStringLiteral("Кол-во"), 1},
               {QStringLiteral("Цена"), 1},
               {QStringLiteral("Сумма"), 1}});
    SheetCells::a4PageSetup(s);
}

// Lays out the seven-column commercial offer. It has a works block and a materials block, each
// with a spare row and a total line, followed by the grand total and four signature lines.
void buildOffer(Worksheet &s)
{
    widths(s, {6, 30, 22, 8, 9, 12, 14});
    s.setRowHeight(1, 6);
    s.setText(2, 1, QStringLiteral("Объект"));
    s.range(2, 1, 2, 7)
        .merge()
        .setHorizontalAlignment(HAlign::Center)
        .setFontSize(8)
        .setFontColor(captionColor);
    for (int r : {3, 5, 6})
        s.range(r, 1, r, 7).merge().setHorizontalAlignment(HAlign::Center).setWrapText();
    s.range(3, 1, 3, 7).setBold().setFontSize(12);
    s.setText(5, 1, QStringLiteral("Коммерческое предложение"));
    s.range(5, 1, 5, 7).setBold().setFontSize(15).setFontColor(titleColor);
    s.setRowHeight(5, 22);
    s.range(6, 1, 6, 7).setItalic().setFontSize(11);
    // "№ п/п" marks the table; the title lines sit 2 and 1 rows above it.
    tableHead(s, 7,
              {{QStringLiteral("№ п/п"), 1},
               {QStringLiteral("Наименование"), 2},
               {QStringLiteral("Ед. изм."), 1},
               {QStringLiteral("Кол-во"), 1},
               {QStringLiteral("Цена"), 1},
               {QStringLiteral("Сумма"), 1}});
    // Spare rows: the positions and the materials are inserted above them.
    for (int r : {9, 12}) {
        s.range(r, 2, r, 3).merge();
        s.range(r, 1, r, 7).setBorders(Range::Continuous, Range::Thin);
    }
    // Each total line has its label merged over A:F and right-aligned against a single bordered
    // amount cell in G. It is used for the works total, the materials total and the grand total.
    const auto totalLine = [&s](int row, const QString &text) {
        s.setText(row, 1, text);
        s.range(row, 1, row, 6).merge().setHorizontalAlignment(HAlign::Right).setBold();
        s.range(row, 7, row, 7)
            .setBold()
            .setNumberFormat(u"# ##0,00")
            .setBorders(Range::Continuous, Range::Thin);
    };
    totalLine(10, QStringLiteral("Итого стоимость работ:"));
    s.setText(11, 1, QStringLiteral("Материалы"));
    s.range(11, 1, 11, 7)
        .merge()
        .setBold()
        .setHorizontalAlignment(HAlign::Center)
        .setInteriorColor(headerFill);
    s.range(11, 1, 11, 7).setBorders(Range::Continuous, Range::Thin);
    totalLine(13, QStringLiteral("Итого стоимость материалов:"));
    totalLine(14, QStringLiteral("ВСЕГО:"));
    // Only the grand total is a formula, adding the works total in G10 and the materials total in
    // G13; those two cells stay empty in the template.
    s.setFormula(14, 7, u"=G10+G13");
    s.range(14, 1, 14, 7).setFontSize(11);
    const QStringList foot = {QStringLiteral("Подрядчик:"), QStringLiteral("Составил:"),
                              QStringLiteral("Проверил:"), QStringLiteral("Заказчик:")};
    // The footer occupies rows 19–22. Each line has a caption in B, a wrapping cell in C, a grey
    // "Подпись" hint in F and an underlined signature cell in G.
    for (int i = 0; i < foot.size(); ++i) {
        const int r = 19 + i;
        caption(s, r, 2, foot.at(i));
        s.range(r, 3, r, 3).setVerticalAlignment(VAlign::Top).setWrapText();
        s.setText(r, 6, QStringLiteral("Подпись"));
        s.range(r, 6, r, 6)
            .setFontSize(8)
            .setFontColor(captionColor)
            .setHorizontalAlignment(HAlign::Right);
        s.range(r, 7, r, 7).setBorder(Range::EdgeBottom, Range::Continuous, Range::Thin);
    }
    // The print area ends at row 24, two rows below the last footer line.
    s.setPrintArea(office::CellRange(1, 1, 24, 7));
    SheetCells::a4PageSetup(s);
}

// Lays out the local resource estimate in seven columns. The summary rows derive all their totals
// from two cells, F15 and F18, so the sheet recalculates on its own once those are written.
void buildLocal(Worksheet &s)
{
    widths(s, {6, 3, 46, 8, 10, 12, 14});
    // The date row keeps its caption grey and right-aligned in C. The cells D, E:F and G are
    // prepared bold for the date value.
    s.setText(1, 3, QStringLiteral("Дата составления:"));
    s.range(1, 3, 1, 3).setHorizontalAlignment(HAlign::Right).setFontColor(captionColor);
    s.range(1, 4, 1, 4).setHorizontalAlignment(HAlign::Right);
    s.range(1, 5, 1, 6).merge().setHorizontalAlignment(HAlign::Center);
    s.range(1, 7, 1, 7).setHorizontalAlignment(HAlign::Left);
    s.range(1, 4, 1, 7).setBold();
    s.setText(3, 1, QStringLiteral("Наименование стройки (объекта): "));
    s.range(3, 1, 3, 7).merge().setWrapText().setVerticalAlignment(VAlign::Top);
    s.setRowHeight(3, 27);
    s.setText(5, 1, QStringLiteral("ЛОКАЛЬНЫЙ РЕСУРСНЫЙ СМЕТНЫЙ РАСЧЕТ"));
    s.setText(6, 1, QStringLiteral("(ЛОКАЛЬНАЯ РЕСУРСНАЯ СМЕТА)"));
    for (int r : {5, 6})
        s.range(r, 1, r, 7).merge().setHorizontalAlignment(HAlign::Center);
    s.range(5, 1, 5, 7).setBold().setFontSize(13).setFontColor(titleColor);
    s.setRowHeight(5, 20);
    s.setText(8, 1, QStringLiteral("Составлен в текущих ценах"));
    s.range(8, 1, 8, 7).merge().setItalic().setFontSize(9).setFontColor(captionColor);
    s.setText(9, 1, QStringLiteral("Сметная стоимость:"));
    s.range(9, 1, 9, 5).merge().setHorizontalAlignment(HAlign::Right).setBold();
    s.range(9, 6, 9, 7)
        .merge()
        .setBold()
        .setNumberFormat(u"# ##0,00")
        .setBorder(Range::EdgeBottom, Range::Continuous, Range::Thin);
    // F9 mirrors the F20 total, so the cost in the heading always equals "ВСЕГО ПО СМЕТЕ".
    s.setFormula(9, 6, u"=F20");
    tableHead(s, 11,
              {{QStringLiteral("№ п/п"), 1},
               {QStringLiteral("Наименование работ и затрат"), 2},
               {QStringLiteral("Ед. изм."), 1},
               {QStringLiteral("Кол-во"), 1},
               {QStringLiteral("Цена за ед."), 1},
               {QStringLiteral("Стоимость"), 1}});
    // Row 13 is the spare position row. Its B:C merge matches the two-column name heading above
    // it.
    s.range(13, 2, 13, 3).merge();
    s.range(13, 1, 13, 7).setBorders(Range::Continuous, Range::Thin);
    // Summary rows: the layout writes the works into F15 and the materials
    // into F18; the rest is carried by these formulas.
    s.setText(14, 1, QStringLiteral("Итоги по смете"));
    s.setText(15, 1, QStringLiteral("Стоимость работ"));
    s.setText(17, 1, QStringLiteral("Итого по работам"));
    // For example, works 1000 in F15 and materials 250 in F18 give 1000 in F17, 1250 in F20 and so
    // 1250 in F9.
    s.setFormula(17, 6, u"=F15");
    s.setText(18, 1, QStringLiteral("Стоимость материалов"));
    s.setText(20, 1, QStringLiteral("ВСЕГО ПО СМЕТЕ"));
    s.setFormula(20, 6, u"=F17+F18");
    // Rows 16 and 19 carry no text but still get the merges and money format. Row 14 is the only
    // left-aligned label, as the block heading.
    for (int r = 14; r <= 20; ++r) {
        s.range(r, 1, r, 5).merge().setHorizontalAlignment(r == 14 ? HAlign::Left : HAlign::Right);
        s.range(r, 6, r, 7).merge().setNumberFormat(u"# ##0,00");
    }
    s.range(14, 1, 14, 7).setBold().setBorders(Range::Continuous, Range::Thin);
    s.range(20, 1, 20, 7)
        .setBold()
        .setFontSize(11)
        .setBorder(Range::EdgeTop, Range::Continuous, Range::Medium);
    s.setText(22, 1, QStringLiteral("Составил"));
    s.setText(24, 1, QStringLiteral("Проверил"));
    // Each signature row gets an underlined cell in C, with a small hint in the row beneath it (23
    // and 25).
    for (int r : {22, 24}) {
        s.range(r, 1, r, 2).merge().setBold();
        s.range(r, 3, r, 3).setBorder(Range::EdgeBottom, Range::Continuous, Range::Thin);
        s.setText(r + 1, 3, QStringLiteral("(должность, подпись, расшифровка)"));
        s.range(r + 1, 3, r + 1, 3)
            .setFontSize(7)
            .setFontColor(captionColor)
            .setHorizontalAlignment(HAlign::Center);
    }
    SheetCells::a4PageSetup(s);
}

} // namespace

// A value outside the three cases yields an empty name.
QString fileName(Kind kind)
{
    switch (kind) {
    case Kind::Own:
        return QStringLiteral("Шаблон Смета.xlsx");
    case Kind::Offer:
        return QStringLiteral("Шаблон КП.xlsx");
    case Kind::Local:
        return QStringLiteral("Шаблон Локальная.xlsx");
    }
    return {};
}

QString ks2FileName()
{
    return Ks2Template::fileName();
}

// Works only on the first sheet of the book, renaming it and laying it out. A kind outside the
// switch leaves that sheet untouched.
void build(Kind kind, Workbook &book)
{
    Worksheet *s = book.sheet(0);
    switch (kind) {
    case Kind::Own:
        s->setName(QStringLiteral("СМЕТА"));
        buildEstimate(*s);
        break;
    case Kind::Offer:
        s->setName(QStringLiteral("Коммерческое предложение"));
        buildOffer(*s);
        break;
    case Kind::Local:
        s->setName(QStringLiteral("Локальная смета"));
        buildLocal(*s);
        break;
    }
}

// Each call builds a new workbook, so repeated calls give identical bytes to write.
QByteArray xlsx(Kind kind)
{
    Workbook book;
    build(kind, book);
    return book.toXlsx();
}

QStringList defaultNote()
{
    return RateNote::defaultLines();
}

namespace {

// Opening the file checks that it can be read. With EmptyFile::Missing the file must also yield
// one byte, so a zero-length file counts as unreadable and gets rewritten; with Kept it is
// accepted as it is.
bool isReadable(const QString &path, EmptyFile empty)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    if (empty == EmptyFile::Kept)
        return true;
    char first = 0;
    return f.read(&first, 1) == 1;
}

} // namespace

// An empty return covers both "left alone" and "written"; only `written` tells the two apart.
QString writeIfMissing(const QString &shFolder, const QString &name,
                       const std::function<QByteArray()> &content, bool *written, EmptyFile empty)
{
    if (written)
        *written = false;
    const QString path = QDir(shFolder).filePath(name);
    const QFileInfo info(path);
    // A path that exists but is not a file, such as a folder, is left alone and reported as no
    // failure. An existing readable file is kept too.
    if (info.exists() && (!info.isFile() || isReadable(path, empty)))
        return QString();
    QByteArray data;
    // content runs only once writing is decided, so present files never cost a template build. An
    // Error from the builder is reported with the file name in front.
    try {
        data = content();
    } catch (const Error &e) {
        return name + QStringLiteral(": ") + e.message();
    }
    // The folder may not exist yet when the program first runs.
    QDir().mkpath(shFolder);
    try {
        writeFileAtomically(path, data);
    } catch (const Error &e) {
        return e.message(); // it names the file
    }
    if (written)
        *written = true;
    return QString();
}

QStringList writeMissingTemplates(const QString &shFolder, QString *error)
{
    QStringList written;
    QStringList failed;
    // Each call records the name on success and the cause on failure, so one bad file does not
    // stop the rest.
    const auto write = [&](const QString &name, const std::function<QByteArray()> &content,
                           EmptyFile empty = EmptyFile::Missing) {
        bool done = false;
        const QString cause = writeIfMissing(shFolder, name, content, &done, empty);
        if (done)
            written.append(name);
        if (!cause.isEmpty())
            failed.append(cause);
    };
    for (Kind k : {Kind::Own, Kind::Offer, Kind::Local})
        write(fileName(k), [k] { return xlsx(k); });
    write(RateListTemplate::fileName(), [] { return RateListTemplate::xlsx(); });
    write(ks2FileName(), [] { return Ks2Template::xlsx(); });
    write(InvoiceTemplate::fileName(), [] { return InvoiceTemplate::xlsx(); });
    write(Contract::starterFileName(), [] { return Contract::starterTemplate(); });
    // prim.txt uses EmptyFile::Kept, so a note the user emptied is not refilled. The lines are
    // joined with newlines and one more is added at the end, so "a" and "b" become "a\nb\n".
    write(
        QStringLiteral("prim.txt"),
        [] { return defaultNote().join(QLatin1Char('\n')).toUtf8() + '\n'; }, EmptyFile::Kept);
    // error is assigned even when nothing failed, which clears any older message the caller left
    // in it.
    if (error)
        *error = failed.isEmpty()
            ? QString()
            : QStringLiteral("Не удалось записать шаблоны: ") + failed.join(QStringLiteral("; "));
    return written;
}

} // namespace ruvo::DocumentTemplates
