/*
 * Tests the import of rate catalogues and material lists from spreadsheet and CSV files.
 * readRates, readMaterials, parseRates and parseMaterials turn a file or an in-memory
 * SpreadsheetTable into numbered rows, resources and a summary, or else an Outcome that is refused
 * or cancelled. writeRates and writeMaterials then replace one target table of the fixture's
 * databases, while importRates and importMaterials read and write row by row. The
 * CatalogueImportWriteTest fixture seeds every table with rows that must be replaced or left
 * alone. The write tests check that a failure at any point leaves the target as it was.
 */
#include "core/catalogue/CatalogueImport.h"
#include "core/SheetPackage.h"
#include "core/TestSupport.h"
#include "core/catalogue/CatalogueEditing.h"
#include "core/catalogue/MaterialLists.h"
#include "core/catalogue/RateCatalogue.h"
#include "core/common/SpreadsheetTable.h"
#include "core/data/Databases.h"
#include "office/Workbook.h"
#include "office/ZipPackage.h"

#include <QFile>
#include <QRegularExpression>

using namespace ruvo;

namespace {

using Rows = QList<QStringList>;

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// The rate file of tests/data/catalogue/rates.csv, as our writer saves it:
// numbers as numbers, everything else as text.
Rows rateFileRows()
{
    // RUVO_TEST_DATA_DIR is joined to the path by string literal concatenation.
    QFile f(QStringLiteral(RUVO_TEST_DATA_DIR "/catalogue/rates.csv"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    Rows rows;
    // Lines are split on '\n' and fields on ';' with no quoting, and empty lines are skipped, so
    // the trailing newline adds no row.
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (!line.isEmpty())
            rows << QString::fromUtf8(line).split(u';');
    }
    return rows;
}

void writeXlsx(const QString &path, const Rows &rows)
{
    office::Workbook book;
    office::Worksheet *ws = book.sheet(0);
    // Sheet rows and columns start at 1, hence r + 1 and c + 1.
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QString &v = rows.at(r).at(c);
            bool number = false;
            const double d = v.toDouble(&number);
            if (number)
                ws->setNumber(r + 1, c + 1, d);
            else if (!v.isEmpty())
                ws->setText(r + 1, c + 1, v);
        }
    }
    book.save(path);
}

struct RateLine
{
    CatalogueRowKind kind;
    const char *number;
    const char *name;
    const char *unit;
    const char *price;
};

void expectRates(const ParsedRates &parsed, const QList<RateLine> &expected)
{
    // ASSERT stops before indexing past the end when the row counts differ.
    ASSERT_EQ(parsed.rows.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // Each failure is labelled with the expected row's name.
        SCOPED_TRACE(expected.at(i).name);
        const ParsedRates::Row &r = parsed.rows.at(i);
        EXPECT_EQ(r.kind, expected.at(i).kind);
        EXPECT_EQ(r.number, u(expected.at(i).number));
        EXPECT_EQ(r.name, u(expected.at(i).name));
        EXPECT_EQ(r.unit, u(expected.at(i).unit));
        EXPECT_EQ(r.price, u(expected.at(i).price));
    }
}

constexpr auto Kind = CatalogueRowKind::WorkKind;
constexpr auto Sub = CatalogueRowKind::SubKind;
constexpr auto Rate = CatalogueRowKind::Rate;

// This is the expected parse of the rate file. A rate before any kind is numbered 0-1, and the
// subkind row carries the same number 1-1 as the rate above it, with the unit ПВ.
const QList<RateLine> kRateFile = {
    {Rate, "0-1", "Вводная работа", "м2", "100"},
    {Kind, "1", "Штукатурные работы", "", ""},
    {Rate, "1-1", "Штукатурка стен", "м2", "450,5"},
    {Sub, "1-1", "Отделка", "ПВ", ""},
    {Rate, "1-1-1", "Шпаклёвка", "м2", "300"},
    {Kind, "2", "Полы", "", ""},
    {Rate, "2-1", "Стяжка", "м2", "600"},
};

// The same rate file, written by our writer, by LibreOffice as an old
// workbook, and as text, reads the same.
TEST(CatalogueImportTest, RateFileInEveryFormatReadsAlike)
{
    test::TempFolder dir;
    const QString xlsx = dir.file(QStringLiteral("rates.xlsx"));
    writeXlsx(xlsx, rateFileRows());
    // The three files hold the same content: the xlsx this test writes, an old-format workbook and
    // the CSV.
    for (const QString &path : {xlsx, QStringLiteral(RUVO_TEST_DATA_DIR "/catalogue/lo-rates.xls"),
                                QStringLiteral(RUVO_TEST_DATA_DIR "/catalogue/rates.csv")}) {
        SCOPED_TRACE(path.toStdString());
        const Expected<ParsedRates> parsed = CatalogueImport::readRates(path);
        ASSERT_TRUE(parsed) << parsed.outcome().message().toStdString();
        expectRates(*parsed, kRateFile);
        ASSERT_EQ(parsed->resources.size(), 1);
        const ParsedRates::Resource &cement = parsed->resources.first();
        EXPECT_EQ(cement.name, u("Цемент"));
        EXPECT_EQ(cement.unit, u("кг"));
        EXPECT_EQ(cement.norm, u("12"));
        EXPECT_EQ(cement.price, u("8,25"));
        // Records are counted from 1 in row order, so the third row, Штукатурка стен, is record 3.
        EXPECT_EQ(cement.ras, u("3")); // the record of "Штукатурка стен"
        // The summary counts two kinds, one subkind and four rates: 0-1, 1-1, 1-1-1 and 2-1.
        EXPECT_EQ(parsed->summary.toJson(),
                  "{\"kinds\":2,\"subkinds\":1,\"rates\":4,\"resources\":1,\"materials\":0,"
                  "\"groups\":0,\"subgroups\":0}");
    }
}

TEST(CatalogueImportTest, RateRowsEndAtTheFirstRowEmptyInColumnsTwoToFive)
{
    // Column 1 and the price column do not keep the rows going; resources
    // before any rate belong to record 0; the header in column 4 ("Цена ₽")
    // is the price column of every row.
    const SpreadsheetTable t = SpreadsheetTable::fromRows({
        {u("Наименование работ"), u("не импортируется"), u("шт")},
        {u("№"), u("Наименование"), u("Ед."), u("Цена ₽"), u("Норма")},
        {QString(), u("Гвозди"), u("кг"), u("55"), u("0,5")},
        {QString(), u("Монтаж"), u("шт"), u("120")},
        {QString(), u("Дюбель"), u("шт"), u("3"), u("4")},
        {QString(), u("Демонтаж"), u("шт"), u("80")},
        {u("12"), QString(), QString(), QString(), QString(), u("999")},
        {QString(), u("После пустой строки"), u("шт"), u("1")},
    });
    // The header is the row holding Цена ₽, and the row above it is not imported. Гвозди comes
    // before any rate and is a resource of record 0; Монтаж becomes rate 0-1, Дюбель a resource of
    // Монтаж's record 1, and Демонтаж rate 0-2. The next row is blank in columns 2 to 5 and ends
    // the rates, so the row after it is never read.
    const Expected<ParsedRates> parsed = CatalogueImport::parseRates(t);
    ASSERT_TRUE(parsed);
    expectRates(*parsed,
                {{Rate, "0-1", "Монтаж", "шт", "120"}, {Rate, "0-2", "Демонтаж", "шт", "80"}});
    ASSERT_EQ(parsed->resources.size(), 2);
    EXPECT_EQ(parsed->resources.at(0).ras, u("0"));
    EXPECT_EQ(parsed->resources.at(0).price, u("55"));
    EXPECT_EQ(parsed->resources.at(1).ras, u("1"));
}

TEST(CatalogueImportTest, MaterialRowsHaveNoEndMarkerAndBlankRowsAreGroups)
{
    const SpreadsheetTable t = SpreadsheetTable::fromRows({
        {u("Материал"), u("Ед."), u("Примечание"), u("Цена")},
        {u("Клей"), u("мешок"), QString(), u("420")},
        {u("Смеси")},
        {u("Штукатурки"), u("пв")},
        {u("Гипсовая"), u("шт"), QString(), u("520,5")},
        {},
        {u("Примечание:"), u("шт"), u("после пустой"), u("7")},
        {u("Грунтовки"), u("Пв"), u("не подгруппа")},
    });
    // Клей comes before any group and is 0-1; Смеси, a lone name, is group 1; Штукатурки with unit
    // пв is subgroup 1-1. The blank row is group 2 with no name, reading goes on after it, and
    // Грунтовки with Пв but a note stays a material, 2-2.
    const Expected<ParsedMaterials> parsed = CatalogueImport::parseMaterials(t);
    ASSERT_TRUE(parsed);
    QStringList got;
    for (const MaterialListRow &r : parsed->rows)
        got << r.number + u' ' + r.name + u'|' + r.unit + u'|' + r.price;
    EXPECT_EQ(got,
              QStringList({u("0-1 Клей|мешок|420"), u("1 Смеси||"), u("1-1 Штукатурки|пв|"),
                           u("1-1-1 Гипсовая|шт|520,5"), u("2 ||"), u("2-1 Примечание:|шт|7"),
                           u("2-2 Грунтовки|Пв|")}));
    // The summary counts four materials (Клей, Гипсовая, Примечание:, Грунтовки), two groups
    // (Смеси and the blank row) and one subgroup.
    EXPECT_EQ(parsed->summary.toJson(),
              "{\"kinds\":0,\"subkinds\":0,\"rates\":0,\"resources\":0,\"materials\":4,"
              "\"groups\":2,\"subgroups\":1}");
}

// The kinds the import reads from the file's other column are the kinds the
// lists and catalogues keep when they are numbered again after an edit: a
// material without unit and price does not turn into a group that swallows
// the rows below it, and a heading with a price stays a heading.
TEST(CatalogueImportTest, ImportedKindsSurviveRenumbering)
{
    // Сетка по запросу has only a note and is still material 1-2. Краски has a price but no unit
    // and opens group 2.
    const Expected<ParsedMaterials> materials = CatalogueImport::parseMaterials(
        SpreadsheetTable::fromRows({{u("Материал"), u("Ед."), u("Примечание"), u("Цена")},
                                    {u("Смеси")},
                                    {u("Клей"), u("мешок"), QString(), u("420")},
                                    {u("Сетка по запросу"), QString(), u("цена договорная")},
                                    {u("Гипсовая"), u("шт"), QString(), u("520")},
                                    {u("Краски"), QString(), QString(), u("100")},
                                    {u("Эмаль"), u("л"), QString(), u("300")}}));
    ASSERT_TRUE(materials);
    QList<MaterialListRow> listed = materials->rows;
    const QStringList imported {"1", "1-1", "1-2", "1-3", "2", "2-1"};
    QStringList numbers;
    for (const MaterialListRow &r : listed)
        numbers << r.number;
    ASSERT_EQ(numbers, imported);
    // renumber must reproduce exactly the numbers the import gave.
    MaterialLists::renumber(listed);
    numbers.clear();
    for (const MaterialListRow &r : listed)
        numbers << r.number;
    EXPECT_EQ(numbers, imported);

    // The rate header is the row with Цена in column 6. Осмотр has only a note and still becomes
    // rate 1-1, and Полы keeps its price 99 but stays kind 2.
    const Expected<ParsedRates> rates = CatalogueImport::parseRates(SpreadsheetTable::fromRows(
        {{u("№"), u("Наименование"), u("Ед."), u("Прим."), QString(), u("Цена")},
         {u("1"), u("Стены")},
         {u("1-1"), u("Осмотр"), QString(), u("по договорённости")},
         {u("1-2"), u("Штукатурка"), u("м2"), u("-"), QString(), u("450")},
         {u("2"), u("Полы"), QString(), QString(), QString(), u("99")},
         {u("2-1"), u("Стяжка"), u("м2"), u("-"), QString(), u("700")}}));
    ASSERT_TRUE(rates);
    QList<CatalogueRow> catalogue;
    for (const ParsedRates::Row &r : rates->rows) {
        // Only the number, name, unit and price are copied into each CatalogueRow before
        // renumberRates runs.
        CatalogueRow row;
        row.edras = r.number;
        row.nameras = r.name;
        row.edizm = r.unit;
        row.price = r.price;
        catalogue << row;
    }
    CatalogueEditing::renumberRates(catalogue);
    numbers.clear();
    for (const CatalogueRow &r : catalogue)
        numbers << r.edras;
    EXPECT_EQ(numbers, QStringList({"1", "1-1", "1-2", "2", "2-1"}));
}

// A price list written by a script: prices are formulas the file keeps
// without values. The engine computes them; a value the file does keep is
// taken as it is; a formula nothing can compute is named, not passed over.
TEST(CatalogueImportTest, FormulasWithoutSavedValuesAreComputedOrNamed)
{
    office::Workbook book;
    office::Worksheet *ws = book.sheet(0);
    // Column 3 has no header; Цена is column 4 and the base values are column 5.
    const QStringList header {u("Материал"), u("Ед."), QString(), u("Цена"), u("База")};
    for (int c = 0; c < header.size(); ++c)
        ws->setText(1, c + 1, header.at(c));
    const std::tuple<const char *, const char *, double> rows[]
        = {{"Клей", "мешок", 210}, {"Грунт", "ведро", 300}, {"Краска", "л", 150}};
    for (int r = 0; r < 3; ++r) {
        ws->setText(r + 2, 1, u(std::get<0>(rows[r])));
        ws->setText(r + 2, 2, u(std::get<1>(rows[r])));
        ws->setNumber(r + 2, 5, std::get<2>(rows[r]));
        // Each price is a stored formula that doubles column E of its row, giving 420, 600 and
        // 300.
        ws->setStoredFormula(r + 2, 4, QStringLiteral("E%1*2").arg(r + 2));
    }
    // Row 4's formula is replaced by one with no fixed value, so it must end up uncomputed.
    ws->setStoredFormula(4, 4, QStringLiteral("RAND()*E4")); // changes on every reading
    // The workbook is turned into xlsx bytes and split into parts, so the sheet XML can be edited
    // before it is packed again.
    QMap<QString, QByteArray> parts = office::ZipPackage::read(
        book.toXlsx(), office::Workbook::MaxPartSize, office::Workbook::MaxPackageSize);
    const QString sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
    ASSERT_TRUE(parts.contains(sheetPart));
    const QString computed = QString::fromUtf8(parts.value(sheetPart));
    // toXlsx saved the value 600 for row 3 (300 × 2); both cases below start from this XML.
    ASSERT_TRUE(computed.contains(QStringLiteral("<v>600</v>")));

    // The first case strips every value that directly follows a </f>, leaving formulas only. The
    // second changes the saved 600 to 650, which the import must keep rather than recompute.
    const struct
    {
        const char *what;
        QString sheet;
        QStringList prices;
    } cases[] = {
        {"no saved values",
         QString(computed).remove(QRegularExpression(QStringLiteral("(?<=</f>)<v>[^<]*</v>"))),
         {u("420"), u("600"), QString()}},
        // The second price as another program saved it is kept.
        {"one saved value",
         QString(computed).replace(u("<v>600</v>"), u("<v>650</v>")),
         {u("420"), u("650"), QString()}},
    };
    test::TempFolder dir;
    for (const auto &c : cases) {
        QList<QPair<QString, QByteArray>> entries;
        // Every part is copied unchanged except the sheet, which takes the case's XML.
        for (auto it = parts.cbegin(); it != parts.cend(); ++it)
            entries.append({it.key(), it.key() == sheetPart ? c.sheet.toUtf8() : it.value()});
        const QString path = dir.file(QStringLiteral("prices.xlsx"));
        // Each case reuses the same file name, and Truncate drops the previous case's bytes.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(office::ZipPackage::write(entries));
        f.close();

        const Expected<ParsedMaterials> parsed = CatalogueImport::readMaterials(path);
        ASSERT_TRUE(parsed) << c.what << parsed.outcome().message().toStdString();
        QStringList prices;
        for (const MaterialListRow &r : parsed->rows)
            prices << r.price;
        EXPECT_EQ(prices, c.prices) << c.what;
        // File row 4, the RAND formula, is the only uncomputed row in both cases; its price comes
        // back as an empty QString.
        EXPECT_EQ(parsed->summary.uncomputedRows, QList<int>({4})) << c.what;
        EXPECT_EQ(CatalogueImport::uncomputedWarning(parsed->summary),
                  u("Формулы в строках файла 4 не удалось вычислить: эти ячейки импортированы "
                    "пустыми. Проверьте цены этих строк."))
            << c.what;
    }
    // An empty summary gives no warning text.
    EXPECT_TRUE(CatalogueImport::uncomputedWarning(ImportSummary()).isEmpty());
}

TEST(CatalogueImportTest, FileWithoutPriceHeaderOrRowsIsRefused)
{
    struct Case
    {
        const char *name;
        Rows rows;
        const char *message;
    };
    // The first table has Стоимость where Цена is expected, so the message names «Цена». The
    // second has a header and no rows below it.
    const Case cases[] = {
        {"no header",
         {{u("№"), u("Наименование"), u("Ед."), u("Стоимость")},
          {u("1"), u("Монтаж"), u("шт"), u("1")}},
         "«Цена»"},
        {"nothing below it", {{u("Наименование"), u("Ед."), u("Цена")}}, "нет строк"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SpreadsheetTable t = SpreadsheetTable::fromRows(c.rows);
        const Expected<ParsedRates> rates = CatalogueImport::parseRates(t);
        ASSERT_FALSE(rates);
        EXPECT_EQ(rates.outcome().status(), Outcome::Status::Refused);
        EXPECT_TRUE(rates.outcome().message().contains(u(c.message)))
            << rates.outcome().message().toStdString();
        // parseMaterials refuses the same tables.
        EXPECT_EQ(CatalogueImport::parseMaterials(t).outcome().status(), Outcome::Status::Refused);
    }
    // A rate file whose first row below the header ends it gives nothing either.
    EXPECT_FALSE(CatalogueImport::parseRates(
        SpreadsheetTable::fromRows({{u("Цена")}, {u("Группа")}, {QString(), u("Клей"), u("шт")}})));
}

// One shared text of many thousand characters under every row would fill
// the disk: a cell longer than a name can be, or more text than a catalogue
// takes, refuses the file whole, naming the row.
TEST(CatalogueImportTest, OverlongTextsAndOversizedFilesAreRefused)
{
    // 4000 characters is the longest text a cell may hold; one more character is refused.
    const QString longest(4000, u'ж');
    const QString tooLong = longest + u'ж';
    struct Case
    {
        const char *name;
        Rows rows;
        ImportLimits limits;
        const char *message; // empty: imported
    };
    // Row numbers count the header as file row 1, so the second data row is row 3. ImportLimits
    // {4000, 15} keeps the cell limit but lowers the total text to 15 characters, so the second
    // row pushes the file over it; {} keeps the defaults.
    const Case cases[] = {
        {"a name of the longest length",
         {{u("№"), u("Наименование"), u("Ед."), u(""), u(""), u("Цена")},
          {u("1"), longest, u("м2"), u(""), u(""), u("10")}},
         {},
         ""},
        {"a name one longer, in file row 3",
         {{u("№"), u("Наименование"), u("Ед."), u(""), u(""), u("Цена")},
          {u("1"), u("Монтаж"), u("м2"), u(""), u(""), u("10")},
          {u("2"), tooLong, u("м2"), u(""), u(""), u("10")}},
         {},
         "В строке 3 файла текст длиннее 4000 знаков"},
        {"a price that long",
         {{u("№"), u("Наименование"), u("Ед."), u(""), u(""), u("Цена")},
          {u("1"), u("Монтаж"), u("м2"), u(""), u(""), tooLong}},
         {},
         "В строке 2 файла"},
        {"more text than the catalogue takes",
         {{u("№"), u("Наименование"), u("Ед."), u(""), u(""), u("Цена")},
          {u("1"), u("Монтаж"), u("м2"), u(""), u(""), u("10")},
          {u("2"), u("Демонтаж"), u("м2"), u(""), u(""), u("10")}},
         {4000, 15},
         "больше 15 знаков текста (превышено в строке 3)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SpreadsheetTable t = SpreadsheetTable::fromRows(c.rows);
        const Expected<ParsedRates> rates = CatalogueImport::parseRates(t, nullptr, c.limits);
        const Expected<ParsedMaterials> materials
            = CatalogueImport::parseMaterials(t, nullptr, c.limits);
        // An empty message marks a case that both parsers must accept.
        if (!*c.message) {
            EXPECT_TRUE(rates) << rates.outcome().message().toStdString();
            EXPECT_TRUE(materials);
            continue;
        }
        // Both parsers must refuse, naming the row and saying the data is unchanged.
        for (const Outcome &o : {rates.outcome(), materials.outcome()}) {
            EXPECT_EQ(o.status(), Outcome::Status::Refused);
            EXPECT_TRUE(o.message().contains(u(c.message))) << o.message().toStdString();
            EXPECT_TRUE(o.message().contains(u("данные не изменены")));
        }
    }

    // The file that did it: one shared text of 20 000 characters in a
    // thousand rows, a few kilobytes on disk.
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("shared.xlsx"));
    office::Workbook book;
    office::Worksheet *ws = book.sheet(0);
    // Only the name and price headers are set, in columns 2 and 6 as the rate layout expects.
    ws->setText(1, 2, u("Наименование"));
    ws->setText(1, 6, u("Цена"));
    const QString huge(20000, u'ж');
    // Rows 2 to 1001 all carry the same 20000-character name. The first one already exceeds the
    // 4000 limit, so the refusal names row 2.
    for (int r = 2; r <= 1001; ++r) {
        ws->setText(r, 2, huge);
        ws->setText(r, 3, u("шт"));
        ws->setNumber(r, 6, r);
    }
    book.save(path);
    const Expected<ParsedRates> read = CatalogueImport::readRates(path);
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.outcome().message().contains(u("В строке 2 файла текст длиннее")))
        << read.outcome().message().toStdString();
}

TEST(CatalogueImportTest, CancelledParseGivesNothing)
{
    ImportProgress progress;
    // cancelled is set before parsing starts, so both parsers give a cancelled outcome at once.
    progress.cancelled = true;
    const SpreadsheetTable t = SpreadsheetTable::fromRows({{u("Цена")}, {u("Клей"), u("шт")}});
    EXPECT_TRUE(CatalogueImport::parseRates(t, &progress).outcome().isCancelled());
    EXPECT_TRUE(CatalogueImport::parseMaterials(t, &progress).outcome().isCancelled());
}

// A working folder's catalogue and lists with rows of their own.
class CatalogueImportWriteTest : public ::testing::Test
{
protected:
    // paths is built by prepared, so its folders exist before module opens the databases; dir is
    // declared first and is constructed before both.
    CatalogueImportWriteTest() : paths(prepared(dir.path())), module(paths)
    {
        // price1 gets a heading, then a rate with a resource tied to record 2. price2 and list1
        // get rows named Не трогать, which no import into price1 or list2 may touch.
        price().exec(u("INSERT INTO price1 (edras, nameras, edizm, rub, rec, link) values "
                       "('1','Старые работы','','','1','')"));
        price().exec(u("INSERT INTO price1 (edras, nameras, edizm, rub, rec, link) values "
                       "('1-1','Старая расценка','м2','10','2','7')"));
        price().exec(u("INSERT INTO resurs1 (name, edizm, cena, norma, ras) values "
                       "('Старый ресурс','кг','1','2','2')"));
        price().exec(
            u("INSERT INTO price2 (edras, nameras, rub, rec) values ('1','Не трогать','','1')"));
        lists().exec(u("INSERT INTO list1 (namemat, nummat, numpos) values ('Не трогать','1',1)"));
        lists().exec(u("INSERT INTO list2 (namemat, nummat, numpos) values ('Старый','1',1)"));
    }
    static WorkPaths prepared(const QString &folder)
    {
        WorkPaths p(folder);
        p.ensureFolders();
        return p;
    }
    SqliteDatabase &price() { return module.catalogue().db(); }
    SqliteDatabase &lists() { return module.materialLists().db(); }
    // Runs sql and joins each result row with '|', so whole tables compare as string lists.
    QStringList column(SqliteDatabase &db, const QString &sql)
    {
        QStringList out;
        db.queryEach(sql, {}, [&](const QStringList &r) { out << r.join(u'|'); });
        return out;
    }
    ParsedRates fileRates()
    {
        const Expected<ParsedRates> parsed
            = CatalogueImport::readRates(QStringLiteral(RUVO_TEST_DATA_DIR "/catalogue/rates.csv"));
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a helper that returns a value.
        EXPECT_TRUE(parsed);
        return *parsed;
    }
    // Builds a RateCatalogue with the given tab, brigade mode and currency. RateImportTarget::of
    // then chooses the table, price column, resource table and caption.
    static RateImportTarget target(RateCatalogue::Tab tab, bool brigade = false, int currency = 0)
    {
        RateCatalogue c;
        c.tab = tab;
        c.brigadeMode = brigade;
        c.currency = currency;
        return RateImportTarget::of(c);
    }

    test::TempFolder dir;
    WorkPaths paths;
    Databases module;
};

TEST_F(CatalogueImportWriteTest, TargetsOfTheTabs)
{
    // Currency 1 on My prices writes the dol column of price1; currency 0 on Prices 2 writes rub
    // of price2.
    const RateImportTarget mine = target(RateCatalogue::Tab::MyPrice, false, 1);
    EXPECT_EQ(mine.table + u' ' + mine.priceColumn + u' ' + mine.resursTable + u' ' + mine.caption,
              u("price1 dol resurs1 Мои расценки"));
    const RateImportTarget second = target(RateCatalogue::Tab::Price2);
    EXPECT_EQ(second.table + u' ' + second.priceColumn + u' ' + second.resursTable + u' '
                  + second.caption,
              u("price2 rub resurs2 Расценки 2"));
    // In brigade mode the Price2 tab still leads to price1's link column and resurs1.
    const RateImportTarget brigade = target(RateCatalogue::Tab::Price2, true);
    EXPECT_TRUE(brigade.brigade);
    EXPECT_EQ(brigade.table + u' ' + brigade.priceColumn + u' ' + brigade.resursTable + u' '
                  + brigade.caption,
              u("price1 link resurs1 Расценки для бригады"));
    EXPECT_EQ(CatalogueImport::question(brigade.caption, true),
              u("Заменить Расценки для бригады и ресурсы, привязанные к расценкам?"));
}

TEST_F(CatalogueImportWriteTest, RatesReplaceTheCatalogueAndItsResources)
{
    // The file's seven rows replace both seeded price1 rows, and rec runs 1 to 7 in file order.
    // Prices go to dol while rub stays NULL, and the one file resource replaces the old resource.
    CatalogueImport::writeRates(price(), target(RateCatalogue::Tab::MyPrice, false, 1),
                                fileRates());
    EXPECT_EQ(column(price(),
                     u("SELECT edras, nameras, edizm, dol, rec, ifnull(rub,'-') FROM "
                       "price1 ORDER BY id")),
              QStringList({u("0-1|Вводная работа|м2|100|1|-"), u("1|Штукатурные работы|||2|-"),
                           u("1-1|Штукатурка стен|м2|450,5|3|-"), u("1-1|Отделка|ПВ||4|-"),
                           u("1-1-1|Шпаклёвка|м2|300|5|-"), u("2|Полы|||6|-"),
                           u("2-1|Стяжка|м2|600|7|-")}));
    EXPECT_EQ(column(price(), u("SELECT name, edizm, cena, norma, ras FROM resurs1")),
              QStringList({u("Цемент|кг|8,25|12|3")}));
    EXPECT_EQ(column(price(), u("SELECT nameras FROM price2")), QStringList({u("Не трогать")}));
}

TEST_F(CatalogueImportWriteTest, FailureHalfWayLeavesTheTargetWhole)
{
    // The database refuses the fifth rate; everything written before it goes back.
    price().exec(u("CREATE TRIGGER refuse BEFORE INSERT ON price1 WHEN NEW.nameras='Шпаклёвка' "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The list trigger refuses Гипсовая, the second material, so the first is already inserted
    // when the write fails.
    lists().exec(u("CREATE TRIGGER refuse BEFORE INSERT ON list2 WHEN NEW.namemat='Гипсовая' "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The snapshots include ids, so any row left behind or lost shows.
    const QStringList ratesBefore = column(price(), u("SELECT * FROM price1"));
    const QStringList resourcesBefore = column(price(), u("SELECT * FROM resurs1"));
    const QStringList listBefore = column(lists(), u("SELECT * FROM list2"));

    EXPECT_THROW(
        CatalogueImport::writeRates(price(), target(RateCatalogue::Tab::MyPrice), fileRates()),
        Error);
    const Expected<ParsedMaterials> materials = CatalogueImport::parseMaterials(
        SpreadsheetTable::fromRows({{u("Цена")}, {u("Клей"), u("шт")}, {u("Гипсовая"), u("шт")}}));
    ASSERT_TRUE(materials);
    EXPECT_THROW(CatalogueImport::writeMaterials(lists(), u("list2"), *materials), Error);

    EXPECT_EQ(column(price(), u("SELECT * FROM price1")), ratesBefore);
    EXPECT_EQ(column(price(), u("SELECT * FROM resurs1")), resourcesBefore);
    EXPECT_EQ(column(lists(), u("SELECT * FROM list2")), listBefore);
}

TEST_F(CatalogueImportWriteTest, BrigadeImportSetsOnlyBrigadePricesAndAddsNoResourceTwice)
{
    // price1 and resurs1 are emptied, so the catalogue holds only the file's seven rows, with rec
    // 1 to 7.
    price().exec(u("DELETE FROM price1"));
    price().exec(u("DELETE FROM resurs1"));
    CatalogueImport::writeRates(price(), target(RateCatalogue::Tab::MyPrice), fileRates());
    const QStringList resources = column(price(), u("SELECT name, ras FROM resurs1"));

    // The brigade file: the same rows, other prices.
    ParsedRates brigade = fileRates();
    // Each non-empty price gets a 0 appended, so 450,5 becomes 450,50 and 600 becomes 6000. Empty
    // prices become null strings.
    for (ParsedRates::Row &r : brigade.rows)
        r.price = r.price.isEmpty() ? QString() : r.price + u("0");
    // Row 3 of the file, Отделка at record 4, is renamed. The catalogue row must keep its own
    // name, since only the brigade price is written.
    brigade.rows[3].name = u("Другое имя");
    const RateImportTarget onBrigade = target(RateCatalogue::Tab::Price2, true);
    // Two rounds show the brigade import can be repeated. The link column is rewritten, rub and
    // the names stay, and the resource already in resurs1 is not added again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const ImportSummary s = CatalogueImport::writeRates(price(), onBrigade, brigade);
        EXPECT_EQ(s.resources, 0);
        EXPECT_EQ(
            column(price(),
                   u("SELECT nameras, rub, link FROM price1 WHERE rec IN "
                     "('3','4','7') ORDER BY id")),
            QStringList({u("Штукатурка стен|450,5|450,50"), u("Отделка||"), u("Стяжка|600|6000")}));
        EXPECT_EQ(column(price(), u("SELECT name, ras FROM resurs1")), resources);
    }
    // Each row of the file is counted as matched or not, and the user is told.
    const int fileRows = int(brigade.rows.size());
    // The two rows past the file's seven find no catalogue row with their record number, so they
    // are counted as unmatched.
    brigade.rows.append({CatalogueRowKind::Rate, u("9-9"), u("Лишняя"), u("шт"), u("5")});
    brigade.rows.append({CatalogueRowKind::Rate, u("9-10"), u("Лишняя 2"), u("шт"), u("6")});
    const ImportSummary counted = CatalogueImport::writeRates(price(), onBrigade, brigade);
    EXPECT_EQ(counted.matched, fileRows);
    EXPECT_EQ(counted.unmatched, 2);
    EXPECT_TRUE(counted.toJson().endsWith(",\"matched\":" + QByteArray::number(fileRows)
                                          + ",\"unmatched\":2}"))
        << counted.toJson().toStdString();
    EXPECT_EQ(CatalogueImport::doneMessage(counted),
              u("Импорт завершён. Цены для бригады записаны в строки каталога: %1. Строк файла без "
                "строки каталога с тем же номером записи: 2, их цены не записаны.")
                  .arg(fileRows));
    // The extra rows are dropped before the resource case.
    brigade.rows.resize(fileRows);

    // A resource the table lacks is added, once.
    brigade.resources.append({u("Песок"), u("м3"), u("900"), u("0,1"), u("7")});
    EXPECT_EQ(CatalogueImport::writeRates(price(), onBrigade, brigade).resources, 1);
    EXPECT_EQ(CatalogueImport::writeRates(price(), onBrigade, brigade).resources, 0);
    EXPECT_EQ(price().scalar(u("SELECT count(*) FROM resurs1")), u("2"));
}

// The disk fills up half way through: the import says so, and that the
// catalogue is as it was, without a failed rollback on the way.
TEST_F(CatalogueImportWriteTest, AFullDiskLeavesTheTargetAndSaysSo)
{
    // The catalogue is filled from the file first, so the failed writes have real rows to keep.
    CatalogueImport::writeRates(price(), target(RateCatalogue::Tab::MyPrice), fileRates());
    const QStringList rates = column(price(), u("SELECT * FROM price1"));
    const QStringList resources = column(price(), u("SELECT * FROM resurs1"));
    const QStringList list = column(lists(), u("SELECT * FROM list2"));
    ParsedRates bigRates;
    ParsedMaterials bigList;
    // 3000 rows with 300-character names need far more room than the two free pages allowed below.
    for (int i = 0; i < 3000; ++i) {
        const QString name = u("Работа %1 ").arg(i) + QString(300, u'ж');
        bigRates.rows.append({CatalogueRowKind::Rate, u("1-%1").arg(i), name, u("м2"), u("10")});
        MaterialListRow m;
        m.number = u("1-%1").arg(i);
        m.name = name;
        m.unit = u("шт");
        m.price = u("10");
        bigList.rows.append(m);
    }

    // The handler is a capture-less lambda converted to a function pointer, so the list it fills
    // must be static. It is cleared in case the test runs again.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &m) { warnings << m; });
    // max_page_count is set two pages above the current size, so SQLite reports a full database as
    // soon as a write outgrows that room.
    const auto fill = [](SqliteDatabase &db) {
        db.exec(u("PRAGMA max_page_count = %1").arg(db.scalar(u("PRAGMA page_count")).toInt() + 2));
    };
    fill(price());
    fill(lists());
    QStringList messages;
    try {
        CatalogueImport::writeRates(price(), target(RateCatalogue::Tab::MyPrice), bigRates);
    } catch (const Error &e) {
        messages << e.message();
    }
    try {
        CatalogueImport::writeMaterials(lists(), u("list2"), bigList);
    } catch (const Error &e) {
        messages << e.message();
    }
    // The old handler and a large page limit are restored before any assertion can end the test
    // early.
    qInstallMessageHandler(previous);
    price().exec(u("PRAGMA max_page_count = 1073741823"));
    lists().exec(u("PRAGMA max_page_count = 1073741823"));

    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages.at(0).startsWith(u("Импорт не выполнен: на диске не хватило места")))
        << messages.at(0).toStdString();
    EXPECT_TRUE(messages.at(0).contains(u("Каталог расценок не изменён")));
    EXPECT_TRUE(messages.at(1).contains(u("Список материалов не изменён")))
        << messages.at(1).toStdString();
    // An empty list shows that nothing was logged through Qt's message handler while the writes
    // failed.
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
    EXPECT_EQ(column(price(), u("SELECT * FROM price1")), rates);
    EXPECT_EQ(column(price(), u("SELECT * FROM resurs1")), resources);
    EXPECT_EQ(column(lists(), u("SELECT * FROM list2")), list);
}

TEST_F(CatalogueImportWriteTest, MaterialsReplaceOneList)
{
    const Expected<ParsedMaterials> parsed = CatalogueImport::parseMaterials(
        SpreadsheetTable::fromRows({{u("Наименование"), u("Ед."), QString(), u("Цена")},
                                    {u("Смеси")},
                                    {u("Клей"), u("мешок"), QString(), u("420")}}));
    ASSERT_TRUE(parsed);
    // The group Смеси gets numpos 1 and number 1, and Клей numpos 2 and number 1-1; list1 keeps
    // its row.
    CatalogueImport::writeMaterials(lists(), u("list2"), *parsed);
    EXPECT_EQ(column(lists(),
                     u("SELECT numpos, nummat, namemat, edizm, price FROM list2 ORDER BY numpos")),
              QStringList({u("1|1|Смеси||"), u("2|1-1|Клей|мешок|420")}));
    EXPECT_EQ(column(lists(), u("SELECT namemat FROM list1")), QStringList({u("Не трогать")}));
    // price1 is not a list table, so writeMaterials throws.
    EXPECT_THROW(CatalogueImport::writeMaterials(lists(), u("price1"), *parsed), Error);
}

// A sheet package of its rows, written as spreadsheet programs write them.
QString writeSheet(const QString &path, const QByteArray &rows)
{
    // The package built by test::sheetPackage from the given row XML is written over any file
    // already at path.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(test::sheetPackage(rows));
    return path;
}

QByteArray sheetRow(int number, const QList<QPair<QByteArray, QByteArray>> &cells)
{
    // Each cell's reference is its column letter plus the row number. A value starting with '='
    // becomes a formula cell with no saved value; any other value becomes an inline text cell.
    QByteArray row = "<row r=\"" + QByteArray::number(number) + "\">";
    for (const auto &[column, value] : cells) {
        const QByteArray ref = column + QByteArray::number(number);
        row += value.startsWith('=') ? "<c r=\"" + ref + "\"><f>" + value.mid(1) + "</f></c>"
                                     : test::inlineCell(ref, value);
    }
    return row + "</row>";
}

// The import that writes rows as it reads them leaves the catalogue and the
// lists as reading the file whole and writing it did, whatever the file.
TEST_F(CatalogueImportWriteTest, RowByRowImportWritesWhatReadingWholeWrote)
{
    const QString csv = QStringLiteral(RUVO_TEST_DATA_DIR "/catalogue/rates.csv");
    const QString xlsx = dir.file(u("rates.xlsx"));
    writeXlsx(xlsx, rateFileRows());
    // Rows the stream cannot take: the file is read again whole.
    const QString backwards
        = writeSheet(dir.file(u("backwards.xlsx")),
                     sheetRow(1, {{"A", "Наименование"}, {"B", "Ед."}, {"D", "Цена"}})
                         + sheetRow(3, {{"A", "Гипс"}, {"B", "кг"}, {"D", "12"}})
                         + sheetRow(2, {{"A", "Клей"}, {"B", "кг"}, {"D", "30"}}));
    // backwards lists row 3 before row 2. formulas skips rows 3 and 4, has =2*6, which computes to
    // 12, and a RAND formula that cannot be computed.
    const QString formulas
        = writeSheet(dir.file(u("formulas.xlsx")),
                     sheetRow(1, {{"A", "Наименование"}, {"B", "Ед."}, {"D", "Цена"}})
                         + sheetRow(2, {{"A", "Клей"}, {"B", "кг"}, {"D", "30"}})
                         + sheetRow(5, {{"A", "Гипс"}, {"B", "кг"}, {"D", "=2*6"}})
                         + sheetRow(6, {{"A", "Песок"}, {"B", "т"}, {"D", "=RAND()*0"}}));
    const QString materialsCsv = dir.file(u("materials.csv"));
    {
        QFile f(materialsCsv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The CSV holds a quoted name containing ';', an empty line and a row of empty fields.
        f.write("Наименование;Ед.;;Цена\nСмеси\n\n\"Клей; плиточный\";мешок;;420\n;;;\n");
    }
    // Every column but the row id, which only counts up.
    const auto rows = [&](SqliteDatabase &db, const char *table) {
        QStringList out;
        // section(u'|', 1) drops the first column, the row id, so the two runs are compared
        // without it.
        for (const QString &r : column(db, u("SELECT * FROM ") + u(table) + u(" ORDER BY id")))
            out << r.section(u'|', 1);
        return out;
    };
    const auto dump = [&] {
        return rows(price(), "price1") + rows(price(), "resurs1") + rows(price(), "price2")
            + rows(price(), "resurs2");
    };
    const auto listDump = [&] {
        return rows(lists(), "list2");
    };
    const QString files[] = {csv, xlsx, backwards, formulas, materialsCsv};
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        for (const RateImportTarget &t :
             {target(RateCatalogue::Tab::MyPrice, false, 1), target(RateCatalogue::Tab::Price2)}) {
            const Expected<ParsedRates> parsed = CatalogueImport::readRates(file);
            // A file that does not parse as rates must be refused by importRates with the same
            // message, and no table may change.
            if (!parsed) {
                const QStringList unchanged = dump();
                const Expected<ImportSummary> refused
                    = CatalogueImport::importRates(price(), t, file);
                ASSERT_FALSE(refused);
                EXPECT_EQ(refused.outcome().message(), parsed.outcome().message());
                EXPECT_EQ(dump(), unchanged);
                continue;
            }
            // This is the reference run: parse the whole file, write it, and record the summary
            // and the tables.
            const QByteArray wholeSummary
                = CatalogueImport::writeRates(price(), t, *parsed).toJson();
            const QStringList whole = dump();
            // The target and its resource table are emptied, so the streamed import starts from
            // the same state.
            price().exec(u("DELETE FROM ") + t.table);
            price().exec(u("DELETE FROM ") + t.resursTable);
            const Expected<ImportSummary> streamed = CatalogueImport::importRates(price(), t, file);
            ASSERT_TRUE(streamed) << streamed.outcome().message().toStdString();
            EXPECT_EQ(streamed->toJson(), wholeSummary);
            EXPECT_EQ(streamed->uncomputedRows, parsed->summary.uncomputedRows);
            EXPECT_EQ(dump(), whole);
        }
        // Every file, the material CSV included, must read as materials.
        const Expected<ParsedMaterials> materials = CatalogueImport::readMaterials(file);
        ASSERT_TRUE(materials) << materials.outcome().message().toStdString();
        CatalogueImport::writeMaterials(lists(), u("list2"), *materials);
        const QStringList whole = listDump();
        lists().exec(u("DELETE FROM list2"));
        const Expected<ImportSummary> streamed
            = CatalogueImport::importMaterials(lists(), u("list2"), file);
        ASSERT_TRUE(streamed) << streamed.outcome().message().toStdString();
        EXPECT_EQ(streamed->toJson(), materials->summary.toJson());
        EXPECT_EQ(streamed->uncomputedRows, materials->summary.uncomputedRows);
        EXPECT_EQ(listDump(), whole);
    }
    // The formula that cannot be computed is named, as reading whole names it.
    const Expected<ImportSummary> named
        = CatalogueImport::importMaterials(lists(), u("list2"), formulas);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->uncomputedRows, QList<int>({6}));
    // Rows 3 and 4, missing from the file, become empty rows; Гипс gets 12 and Песок an empty
    // price.
    EXPECT_EQ(column(lists(), u("SELECT namemat, price FROM list2 ORDER BY numpos")),
              QStringList({u("Клей|30"), u("|"), u("|"), u("Гипс|12"), u("Песок|")}));

    // On the brigade view the record counters find the rows, as before.
    const RateImportTarget brigade = target(RateCatalogue::Tab::Price2, true);
    // The brigade target must count the same matched and unmatched rows whether the file is read
    // whole or streamed.
    const ImportSummary whole = CatalogueImport::writeRates(price(), brigade, fileRates());
    const Expected<ImportSummary> streamed = CatalogueImport::importRates(price(), brigade, csv);
    ASSERT_TRUE(streamed);
    EXPECT_EQ(streamed->matched, whole.matched);
    EXPECT_EQ(streamed->unmatched, whole.unmatched);
    EXPECT_EQ(streamed->resources, 0); // added by the first import already
}

// Rows already written go back when the file turns out bad further down, is
// cancelled, or the database fails: the catalogue stays as it was.
TEST_F(CatalogueImportWriteTest, RowByRowImportThatStopsLeavesTheTargetWhole)
{
    // 5000 characters exceeds the 4000 limit for a cell.
    const QString longName(5000, u'ж');
    const QString overlong = dir.file(u("overlong.csv"));
    {
        QFile f(overlong);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray csv = "№;Наименование;Ед.;;;Цена\n";
        for (int i = 1; i <= 500; ++i)
            csv += QByteArray::number(i) + ";Работа " + QByteArray::number(i) + ";м2;;;10\n";
        // Row 501 follows the header and 500 good rows, so it is file row 502, after rows that
        // have already been written.
        csv += "501;" + longName.toUtf8() + ";м2;;;10\n";
        f.write(csv);
    }
    const QString damaged = dir.file(u("damaged.xlsx"));
    {
        QByteArray rows = sheetRow(1, {{"B", "Наименование"}, {"C", "Ед."}, {"F", "Цена"}});
        for (int r = 2; r <= 300; ++r)
            rows += sheetRow(r, {{"B", "Работа"}, {"C", "м2"}, {"F", "5"}});
        // After 299 good rows, row 301 holds a cell typed t="s" with index 7; the import must fail
        // and name the file.
        rows += "<row r=\"301\"><c r=\"B301\" t=\"s\"><v>7</v></c></row>";
        writeSheet(damaged, rows);
    }
    const QString good = QStringLiteral(RUVO_TEST_DATA_DIR "/catalogue/rates.csv");
    // The trigger aborts the Стяжка row, the last row of the good file, when it is imported into
    // price2.
    price().exec(u("CREATE TRIGGER refuse BEFORE INSERT ON price2 WHEN NEW.nameras='Стяжка' "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // This snapshot covers every table the four imports below could touch.
    const QStringList before = column(price(), u("SELECT * FROM price1"))
        + column(price(), u("SELECT * FROM resurs1")) + column(price(), u("SELECT * FROM price2"));
    const auto after = [&] {
        return column(price(), u("SELECT * FROM price1"))
            + column(price(), u("SELECT * FROM resurs1"))
            + column(price(), u("SELECT * FROM price2"));
    };

    Expected<ImportSummary> r
        = CatalogueImport::importRates(price(), target(RateCatalogue::Tab::MyPrice), overlong);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.outcome().status(), Outcome::Status::Refused);
    EXPECT_TRUE(r.outcome().message().contains(u("В строке 502")))
        << r.outcome().message().toStdString();
    EXPECT_EQ(after(), before);

    r = CatalogueImport::importRates(price(), target(RateCatalogue::Tab::MyPrice), damaged);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.outcome().message().contains(u("damaged.xlsx")))
        << r.outcome().message().toStdString();
    EXPECT_EQ(after(), before);

    ImportProgress progress;
    progress.cancelled = true;
    // With cancelled set in advance, the import returns a cancelled outcome and writes nothing.
    r = CatalogueImport::importRates(price(), target(RateCatalogue::Tab::MyPrice), good, &progress);
    EXPECT_TRUE(r.outcome().isCancelled());
    EXPECT_EQ(after(), before);

    // The database failure comes as a thrown Error, not a refused outcome, and its message says
    // the catalogue is unchanged.
    try {
        CatalogueImport::importRates(price(), target(RateCatalogue::Tab::Price2), good);
        ADD_FAILURE() << "the refused row was imported";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains(u("Каталог расценок не изменён")))
            << e.message().toStdString();
    }
    EXPECT_EQ(after(), before);
}

} // namespace
