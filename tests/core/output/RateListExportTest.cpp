/*
 * Checks the rate-list export, from reading an SQLite catalogue to filling and writing the sheet.
 * sampleList yields four catalogue rows: a top heading, a subheading, a rate with a numeric price
 * and a rate with a text price. filled builds the template into a fresh in-memory workbook and
 * fills it, so the layout tests need no files. The RateListRun tests go through
 * RateListExport::run, which writes the template into the Sh folder once and the list into Sm. The
 * RateListRead tests build price and resource tables and check which rows, price column and
 * resources read returns.
 */
#include "core/output/RateListExport.h"
#include "core/TestSupport.h"
#include "core/catalogue/RateCatalogue.h"
#include "core/data/SqliteDatabase.h"
#include "core/output/RateListTemplate.h"
#include "office/Workbook.h"

#include <QFile>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// Builds one catalogue row. Price and rec default to empty, so headings carry neither. rec is the
// key that list.resources uses to attach resource rows to their rate: "r1" here pairs with
// resources["r1"].
CatalogueRow rate(const QString &edras, const QString &name, const QString &edizm,
                  const QString &price = {}, const QString &rec = {})
{
    CatalogueRow r;
    r.edras = edras;
    r.nameras = name;
    r.edizm = edizm;
    r.price = price;
    r.rec = rec;
    return r;
}

RateList sampleList()
{
    RateList list;
    list.date = QDate(2019, 7, 7);
    // These four rows fill sheet rows 3 to 6 in order. The subheading's unit keeps its surrounding
    // spaces, and "договорная" is a price that is not a number.
    list.rows = {rate(QStringLiteral("1"), QStringLiteral("Малярные работы"), {}),
                 rate(QStringLiteral("1-1"), QStringLiteral("Стены"), QStringLiteral(" ПВ ")),
                 rate(QStringLiteral("1-1-1"), QStringLiteral("Окраска стен"), QStringLiteral("м2"),
                      QStringLiteral("12.5"), QStringLiteral("r1")),
                 rate(QStringLiteral("1-1-2"), QStringLiteral("Шпатлёвка"), QStringLiteral("м2"),
                      QStringLiteral("договорная"), QStringLiteral("r2"))};
    list.note
        = {QStringLiteral("Первая строка"), QStringLiteral("Вторая"), QStringLiteral("Третья")};
    return list;
}

// The template comes from RateListTemplate::build rather than a file, so the workbook exists only
// in memory. The unique_ptr lets callers hold the sheet reference while the book lives.
std::unique_ptr<office::Workbook> filled(const RateList &list)
{
    auto book = std::make_unique<office::Workbook>();
    RateListTemplate::build(*book);
    RateListExport::fill(*book, list);
    return book;
}

// Matches a merged range only by its exact A1 name. "B1:E1" does not match a wider or narrower
// merge.
bool merged(const office::Worksheet &s, const QString &a1)
{
    for (const office::CellRange &m : s.mergedRanges())
        if (m.name() == a1)
            return true;
    return false;
}

TEST(RateListExport, RowsByKind)
{
    // Rows 3 to 6 hold the four sample rows. The top heading is bold with a filled price cell. The
    // subheading is bold and italic, and its unit is drawn in the colour the hiddenUnit field
    // names. The two rates are plain.
    const auto book = filled(sampleList());
    const office::Worksheet &s = *book->activeSheet();
    struct Case
    {
        int row;
        QVariant d;
        bool boldA;
        bool italicB;
        bool greyFill;
        bool hiddenUnit;
    };
    const Case cases[] = {
        {3, QVariant(), true, false, true, false},
        {4, QVariant(), true, true, false, true},
        {5, QVariant(12.5), false, false, false, false},
        {6, QVariant(QStringLiteral("договорная")), false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        // The price text "12.5" must come back as the number 12.5, while a price that does not
        // parse stays as its text.
        EXPECT_EQ(s.value(c.row, 4), c.d);
        EXPECT_EQ(s.style(c.row, 1).font.bold, c.boldA);
        EXPECT_EQ(s.style(c.row, 2).font.bold, c.boldA);
        EXPECT_EQ(s.style(c.row, 2).font.italic, c.italicB);
        EXPECT_TRUE(s.style(c.row, 2).wrap);
        EXPECT_EQ(s.style(c.row, 4).fill.fg == office::Color::fromArgb(0xFFDCDCDC), c.greyFill);
        EXPECT_EQ(s.style(c.row, 3).font.color == office::Color::fromArgb(0xFFFFFFFF),
                  c.hiddenUnit);
    }
    EXPECT_EQ(s.text(5, 2), QStringLiteral("Окраска стен"));
    EXPECT_EQ(s.text(5, 1), QStringLiteral("1-1-1"));
}

TEST(RateListExport, WorkKindsNumberedFromOneHundredAreHeadings)
{
    RateList list;
    list.date = QDate(2020, 1, 2);
    // A code of "100" without a hyphen must still be styled like the top heading. A hyphenated
    // code with a price stays a plain rate.
    list.rows = {rate(QStringLiteral("100"), QStringLiteral("Кровля"), {}),
                 rate(QStringLiteral("12-1"), QStringLiteral("Покрытие"), QStringLiteral("м2"),
                      QStringLiteral("5"))};
    const auto book = filled(list);
    const office::Worksheet &s = *book->activeSheet();
    EXPECT_TRUE(s.style(3, 1).font.bold);
    EXPECT_EQ(s.style(3, 4).fill.fg, office::Color::fromArgb(0xFFDCDCDC));
    EXPECT_FALSE(s.style(4, 1).font.bold);
}

TEST(RateListExport, ResourcesFollowTheirRateInAFiveColumnList)
{
    RateList list = sampleList();
    // withResources switches to the five-column form. The two resources of rate r1 take rows 6 and
    // 7 right under it, which pushes the next rate down to row 8.
    list.withResources = true;
    list.resources[QStringLiteral("r1")]
        = {{QStringLiteral("Краска"), QStringLiteral("кг"), QStringLiteral("310.4"),
            QStringLiteral("0,25")},
           {QStringLiteral("Грунт"), QStringLiteral("л"), QStringLiteral("90"), QString()}};
    // A resource under the empty key belongs to no rate. Row 9 staying empty shows it is never
    // printed.
    list.resources[QString()] = {{QStringLiteral("Ничей"), {}, QStringLiteral("1"), {}}};
    const auto book = filled(list);
    const office::Worksheet &s = *book->activeSheet();

    EXPECT_EQ(s.text(6, 2), QStringLiteral("Краска"));
    EXPECT_EQ(s.text(6, 1), QStringLiteral("м"));
    EXPECT_EQ(s.value(6, 4), QVariant(310.4));
    // The norm "0,25" with a comma becomes 0.25. An empty norm, as in row 7, leaves the cell
    // without a value.
    EXPECT_EQ(s.value(6, 5), QVariant(0.25));
    EXPECT_TRUE(s.style(6, 5).font.italic);
    EXPECT_EQ(s.style(6, 5).fill.fg, office::Color::fromArgb(0xFFE8FEFF));
    EXPECT_EQ(s.style(6, 2).font.color, office::Color::fromArgb(0xFF2F4F4F));
    EXPECT_EQ(s.text(7, 2), QStringLiteral("Грунт"));
    EXPECT_FALSE(s.value(7, 5).isValid());
    // The next rate, and the resource without a rate nowhere.
    EXPECT_EQ(s.text(8, 2), QStringLiteral("Шпатлёвка"));
    EXPECT_TRUE(s.text(9, 2).isEmpty());

    // The quantity heading and the right border on column E appear only in the five-column form.
    // The next test checks the four-column counterpart.
    EXPECT_EQ(s.text(2, 5), QStringLiteral("Кол-во"));
    EXPECT_DOUBLE_EQ(s.columnWidth(2), 60.9);
    EXPECT_NE(s.style(8, 5).borders.right.line, office::BorderLine::None);
    EXPECT_EQ(s.style(2, 5).borders.top.line, office::BorderLine::Medium);
    // The title row spans the table and the date stays visible.
    EXPECT_TRUE(merged(s, QStringLiteral("B1:E1")));
    EXPECT_EQ(s.text(1, 2), QStringLiteral("07.07.2019"));
    // A1 stays outside any merge, so the title merge begins at B1 and the date line stays in B1.
    EXPECT_FALSE(s.mergedAreaAt(1, 1).has_value());
}

TEST(RateListExport, WithoutResourcesFourColumnsAndNoQuantity)
{
    // Without resources, column E has no heading and the title is not merged. The right border
    // sits on D, with no left border on E.
    const auto book = filled(sampleList());
    const office::Worksheet &s = *book->activeSheet();
    EXPECT_TRUE(s.text(2, 5).isEmpty());
    EXPECT_FALSE(merged(s, QStringLiteral("B1:E1")));
    EXPECT_NE(s.style(6, 4).borders.right.line, office::BorderLine::None);
    EXPECT_EQ(s.style(6, 5).borders.left.line, office::BorderLine::None);
    EXPECT_EQ(s.text(1, 2), QStringLiteral("07.07.2019"));
}

TEST(RateListExport, NoteUnderTheTable)
{
    struct Case
    {
        QStringList note;
        QString area;
    };
    // The note area below the label spans B to D and is one row taller than the note has lines.
    // Three lines give B9:D12, and one line gives B9:D10.
    const Case cases[] = {
        {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, QStringLiteral("B9:D12")},
        {{QStringLiteral("одна")}, QStringLiteral("B9:D10")},
    };
    for (const Case &c : cases) {
        RateList list = sampleList();
        list.note = c.note;
        const auto book = filled(list);
        const office::Worksheet &s = *book->activeSheet();
        // With four rows in 3 to 6, the "Примечание:" label lands in row 8, one row below the
        // table's end.
        EXPECT_EQ(s.text(8, 1), QStringLiteral("Примечание:"));
        EXPECT_TRUE(s.style(8, 1).font.bold);
        EXPECT_TRUE(merged(s, c.area)) << c.area.toStdString();
        // All note lines go into one top-aligned cell, joined with newlines.
        EXPECT_EQ(s.text(9, 2), c.note.join(u'\n'));
        EXPECT_EQ(s.style(9, 2).vertical, office::VAlign::Top);
    }
}

TEST(RateListExport, NoteFromPrimTxtOrTheWindow)
{
    TempFolder dir;
    const QStringList window = {QStringLiteral("из окна")};
    // Without a prim.txt in the folder, the window's lines are returned unchanged.
    EXPECT_EQ(RateListExport::noteLines(dir.path(), window), window);
    QFile f(dir.file(QStringLiteral("prim.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file mixes CRLF and LF and ends with a newline. The expected result has exactly two
    // lines, so both endings split and the trailing newline adds no empty line.
    f.write("Строка 1\r\nСтрока 2\n");
    f.close();
    EXPECT_EQ(RateListExport::noteLines(dir.path(), window),
              (QStringList {QStringLiteral("Строка 1"), QStringLiteral("Строка 2")}));
}

// Sh and Sm are the template and output subfolders of one temporary folder. The last two run
// options stay empty.
class RateListRun : public ::testing::Test
{
protected:
    QString sh() const { return dir.file(QStringLiteral("Sh")); }
    QString sm() const { return dir.file(QStringLiteral("Sm")); }
    ExportResult run(const RateList &list)
    {
        return RateListExport::run(list, {sh(), sm(), {}, {}});
    }
    TempFolder dir;
};

TEST_F(RateListRun, WritesTemplateOnceAndTheListUnderTheDate)
{
    // The first run writes the template file into Sh and names the output after the list's date.
    // outputExisted is false because nothing was there yet.
    const ExportResult first = run(sampleList());
    ASSERT_TRUE(first.ok()) << first.details.toStdString();
    EXPECT_EQ(first.outputPath, sm() + QStringLiteral("/Price  07.07.2019.xlsx"));
    EXPECT_FALSE(first.outputExisted);
    EXPECT_TRUE(QFile::exists(sh() + QStringLiteral("/Шаблон Расценки.xlsx")));

    // The user's own template is used and kept; a second list the same day replaces the first.
    office::Workbook tpl;
    // Here the template written by the first run is edited. The second run must use this edited
    // copy rather than write a new one, which the changed A1 in its output shows.
    tpl.load(first.templatePath);
    tpl.activeSheet()->setText(1, 1, QStringLiteral("Мой прайс"));
    tpl.save(first.templatePath);
    RateList second = sampleList();
    second.rows.removeLast();
    const ExportResult again = run(second);
    ASSERT_TRUE(again.ok());
    // The second list has the same date, so it overwrites the first file and reports
    // outputExisted. With one row fewer, the note label moves up from row 8 to row 7.
    EXPECT_TRUE(again.outputExisted);
    office::Workbook out;
    out.load(again.outputPath);
    EXPECT_EQ(out.activeSheet()->text(1, 1), QStringLiteral("Мой прайс"));
    EXPECT_EQ(out.activeSheet()->text(7, 1), QStringLiteral("Примечание:"));
}

TEST_F(RateListRun, BadResourceFigureFailsAndLeavesTheEarlierList)
{
    const ExportResult first = run(sampleList());
    ASSERT_TRUE(first.ok());
    QFile f(first.outputPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    // The first case has a price that is not a number, and the second has a norm with two commas.
    // Each must fail with the generic message and name the code "1-1-2" of the rate whose rec is
    // r2.
    for (const auto &[cena, norma] : {std::pair {QStringLiteral("abc"), QStringLiteral("1")},
                                      std::pair {QStringLiteral("1"), QStringLiteral("1,2,3")}}) {
        RateList list = sampleList();
        list.withResources = true;
        list.resources[QStringLiteral("r2")] = {{QStringLiteral("Шпатлёвка"), {}, cena, norma}};
        const ExportResult r = run(list);
        EXPECT_EQ(r.status, ExportResult::Status::Failed);
        EXPECT_EQ(r.message, QStringLiteral("Возникла неизвестная ошибка"));
        EXPECT_TRUE(r.details.contains(QStringLiteral("1-1-2"))) << r.details.toStdString();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // A failed run leaves the earlier output byte for byte as it was.
        EXPECT_EQ(f.readAll(), before);
        f.close();
    }
    // No temporary or partial file is left in Sm beside the first list.
    EXPECT_EQ(QDir(sm()).entryList(QDir::Files),
              QStringList {QStringLiteral("Price  07.07.2019.xlsx")});
}

TEST_F(RateListRun, TemplateThatCannotBeWrittenIsReportedMissing)
{
    // A plain file at the Sh path blocks the template folder. The run then reports TemplateMissing
    // and writes no output for the list's date.
    QFile blocker(sh());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const ExportResult r = run(sampleList());
    EXPECT_EQ(r.status, ExportResult::Status::TemplateMissing);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Отсутствует файл ")));
    EXPECT_FALSE(QFile::exists(RateListExport::outputPath(sm(), QDate(2019, 7, 7))));
}

class RateListRead : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // price1 and price2 share one layout, and resurs1 and resurs2 share another. dol is always
        // "7" so that a currency switch is visible.
        db.open(dir.file(QStringLiteral("base.db")));
        for (const QString &t : {QStringLiteral("price1"), QStringLiteral("price2")})
            db.exec(QStringLiteral("CREATE TABLE ") + t
                    + QStringLiteral("(id INTEGER PRIMARY KEY, edras TEXT, nameras TEXT, edizm "
                                     "TEXT, rub TEXT, dol TEXT, grn TEXT, br TEXT, tenge TEXT, rec "
                                     "TEXT, link TEXT, mat TEXT, koef TEXT)"));
        for (const QString &t : {QStringLiteral("resurs1"), QStringLiteral("resurs2")})
            db.exec(QStringLiteral("CREATE TABLE ") + t
                    + QStringLiteral("(id INTEGER PRIMARY KEY, name TEXT, edizm TEXT, cena REAL, "
                                     "ras TEXT, val TEXT, koef TEXT, norma REAL)"));
        const auto add = [&](const QString &t, const QString &edras, const QString &edizm,
                             const QString &rub, const QString &link, const QString &rec) {
            db.exec(
                QStringLiteral("INSERT INTO ") + t
                    + QStringLiteral("(edras, nameras, edizm, rub, dol, rec, link) VALUES "
                                     "(?, ?, ?, ?, ?, ?, ?)"),
                {edras, QStringLiteral("N") + edras, edizm, rub, QStringLiteral("7"), rec, link});
        };
        // price1 holds a heading and two rates, "1-1" and "1-2", with rub values 10 and 20, link
        // values 8 and 16, and recs a and b. price2 holds one rate with rub 30 and no link.
        add(QStringLiteral("price1"), QStringLiteral("1"), {}, {}, {}, QStringLiteral("k"));
        add(QStringLiteral("price1"), QStringLiteral("1-1"), QStringLiteral("м2"),
            QStringLiteral("10"), QStringLiteral("8"), QStringLiteral("a"));
        add(QStringLiteral("price1"), QStringLiteral("1-2"), QStringLiteral("м"),
            QStringLiteral("20"), QStringLiteral("16"), QStringLiteral("b"));
        add(QStringLiteral("price2"), QStringLiteral("2-1"), QStringLiteral("м"),
            QStringLiteral("30"), {}, QStringLiteral("c"));
        // The single resource points to rate b through ras. Rate a therefore has none.
        db.exec(QStringLiteral("INSERT INTO resurs1(name, edizm, cena, ras, norma) VALUES "
                               "('Краска', 'кг', 2.5, 'b', 0.3)"));
    }
    TempFolder dir;
    SqliteDatabase db;
};

TEST_F(RateListRead, WholeCatalogueWithItsPriceColumnAndResources)
{
    struct Case
    {
        RateCatalogue::Tab tab;
        bool brigade;
        int currency;
        QStringList prices;
        bool withResources;
    };
    // The expected outcomes: MyPrice with currency 0 gives the rub column of price1, and currency
    // 1 gives the dol column. Price2 in brigade mode gives price1's link column, while Price2
    // without brigade reads the price2 table and no resources. Each heading row has an empty
    // price.
    const Case cases[] = {
        {RateCatalogue::Tab::MyPrice,
         false,
         0,
         {{}, QStringLiteral("10"), QStringLiteral("20")},
         true},
        {RateCatalogue::Tab::MyPrice,
         false,
         1,
         {{}, QStringLiteral("7"), QStringLiteral("7")},
         true},
        {RateCatalogue::Tab::Price2,
         true,
         0,
         {{}, QStringLiteral("8"), QStringLiteral("16")},
         true},
        {RateCatalogue::Tab::Price2, false, 0, {QStringLiteral("30")}, false},
    };
    for (const Case &c : cases) {
        RateCatalogue cat;
        cat.tab = c.tab;
        cat.brigadeMode = c.brigade;
        cat.currency = c.currency;
        // Although the filter names only "1-1", every case expects all rows of its table. read
        // ignores the filter.
        cat.filter = QStringLiteral("edras = '1-1'"); // what the panel shows is ignored
        const RateList list = RateListExport::read(db, cat);
        QStringList prices;
        for (const CatalogueRow &r : list.rows)
            prices << r.price;
        EXPECT_EQ(prices, c.prices);
        EXPECT_EQ(list.withResources, c.withResources);
        EXPECT_EQ(list.brigade, c.brigade);
    }
    RateCatalogue mine;
    // A default catalogue reads the rate that has a resource and the rate that has none.
    const RateList list = RateListExport::read(db, mine);
    ASSERT_EQ(list.resources.value(QStringLiteral("b")).size(), 1);
    EXPECT_EQ(list.resources.value(QStringLiteral("b")).first().name, QStringLiteral("Краска"));
    EXPECT_TRUE(list.resources.value(QStringLiteral("a")).isEmpty());
}

TEST(RateListExport, BrigadeDateLine)
{
    RateList list = sampleList();
    list.brigade = true;
    const auto book = filled(list);
    // Brigade mode puts "Для бригады " before the date in B1.
    EXPECT_EQ(book->activeSheet()->text(1, 2), QStringLiteral("Для бригады 07.07.2019"));
}

} // namespace
