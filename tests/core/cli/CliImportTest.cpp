/*
 * Runs the command-line program's import command on a fresh working folder and checks what it
 * prints, what it refuses and how much memory it takes. SetUp runs `init` and keeps the starter
 * `rates` listing of catalogue 1. The tests later compare listings against it, to show which
 * target an import replaced and that a refused or wrongly called import changed nothing. The two
 * memory tests write large xlsx and CSV files into the temporary folder, run the program under
 * /usr/bin/time and read the peak resident size it reports on stderr.
 */
#include "core/CliSupport.h"
#include "core/SheetPackage.h"
#include "core/TestSupport.h"

#include "office/ZipPackage.h"

#include <QFile>
#include <QProcess>

using namespace ruvo;
using test::CliRun;
using test::runCli;

namespace {

// Builds a QString from UTF-8, so the Cyrillic literals reach the program and the comparisons
// unchanged.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class CliImport : public ::testing::Test
{
protected:
    // Every test needs an initialised folder; `before` must not be empty, or comparing a later
    // listing with it would prove nothing.
    void SetUp() override
    {
        ASSERT_EQ(run({u("init")}).code, 0);
        // The starter catalogue and list are there to be replaced.
        before = run({u("rates")}).out;
        ASSERT_FALSE(before.isEmpty());
    }
    // Puts --workdir before every command, so the program works only in this test's temporary
    // folder.
    CliRun run(QStringList args) { return runCli(QStringList {u("--workdir"), dir.path()} + args); }
    // Writes the bytes to a file of that name in the temporary folder and returns its path; a
    // failed open is recorded as a test failure, but the path is still returned.
    QString writeFile(const char *name, const QByteArray &data)
    {
        const QString path = dir.file(u(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }

    test::TempFolder dir;
    QString before;
};

TEST_F(CliImport, RatesAndMaterialsReplaceTheirTarget)
{
    // The first import goes into catalogue 2 with dollar prices; the expected counts are 2 kinds,
    // 1 subkind, 4 rates and 1 resource.
    const QString rates = u(RUVO_TEST_DATA_DIR "/catalogue/lo-rates.xls");
    CliRun r = run({u("import"), rates, u("--into"), u("rates"), u("--catalogue"), u("2"),
                    u("--currency"), u("dol")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(),
              u("{\"kinds\":2,\"subkinds\":1,\"rates\":4,\"resources\":1,\"materials\":0,"
                "\"groups\":0,\"subgroups\":0}"));
    // Listing catalogue 2 in dollars must give seven lines; the third is rate 1-1 with its price
    // written with a decimal comma, "450,5".
    r = run({u("rates"), u("--catalogue"), u("2"), u("--currency"), u("dol")});
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines.at(2),
              u("{\"kind\":\"rate\",\"name\":\"Штукатурка стен\",\"number\":\"1-1\","
                "\"price\":\"450,5\",\"unit\":\"м2\"}"));
    // Catalogue 1 is not the import target, so its listing must match the one taken in SetUp.
    EXPECT_EQ(run({u("rates")}).out, before); // catalogue 1 untouched

    // A semicolon-separated CSV whose header names the name, unit and price columns, with the
    // third column empty; the line "Смеси" has no unit or price and becomes group 1, and "Клей"
    // becomes material 1-1 inside it, hence 1 material and 1 group.
    const QString materials = writeFile("m.csv", "Материал;Ед.;;Цена\nСмеси\nКлей;мешок;;420\n");
    r = run({u("import"), materials, u("--into"), u("materials"), u("--list"), u("3")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(),
              u("{\"kinds\":0,\"subkinds\":0,\"rates\":0,\"resources\":0,\"materials\":1,"
                "\"groups\":1,\"subgroups\":0}"));
    EXPECT_EQ(
        run({u("materials"), u("--list"), u("3")}).out,
        u("{\"kind\":\"group\",\"name\":\"Смеси\",\"number\":\"1\",\"price\":\"\",\"unit\":\"\"}\n"
          "{\"kind\":\"material\",\"name\":\"Клей\",\"number\":\"1-1\",\"price\":\"420\","
          "\"unit\":\"мешок\"}\n"));
}

TEST_F(CliImport, RefusedOrUnreadableFileChangesNothing)
{
    // Also captures the materials listing, so both targets can be shown unchanged after every
    // refusal.
    const QString materialsBefore = run({u("materials")}).out;
    struct Case
    {
        const char *name;
        QByteArray data;
        const char *message;
    };
    // Two ways to fail. The CSV header has no «Цена» column, and the error must name that column.
    // The .xlsx holds bytes that cannot be read as a workbook, and the error must name the file.
    // Each file is tried against both targets.
    const Case cases[] = {
        {"no-header.csv", "№;Наименование;Ед.;Стоимость\n1;Монтаж;шт;100\n", "«Цена»"},
        {"broken.xlsx", "PK\x03\x04 broken", "broken.xlsx"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(c.name, c.data);
        for (const char *into : {"rates", "materials"}) {
            const CliRun r = run({u("import"), path, u("--into"), u(into)});
            // A refused file exits with code 1, prints nothing on stdout and explains itself on
            // stderr.
            EXPECT_EQ(r.code, 1);
            EXPECT_TRUE(r.out.isEmpty());
            EXPECT_TRUE(r.err.contains(u(c.message))) << r.err.toStdString();
        }
    }
    EXPECT_EQ(run({u("rates")}).out, before);
    EXPECT_EQ(run({u("materials")}).out, materialsBefore);
}

TEST_F(CliImport, WrongUsage)
{
    const QString file = u(RUVO_TEST_DATA_DIR "/catalogue/rates.csv");
    // Each call is misused: no --into, no file, an unknown target, --list with rates, --brigade
    // with materials, --brigade together with --catalogue, and an unknown currency; each must exit
    // with usage code 2, and the rates listing must stay as it was.
    const QList<QStringList> cases = {
        {u("import"), file},
        {u("import"), u("--into"), u("rates")},
        {u("import"), file, u("--into"), u("prices")},
        {u("import"), file, u("--into"), u("rates"), u("--list"), u("2")},
        {u("import"), file, u("--into"), u("materials"), u("--brigade")},
        {u("import"), file, u("--into"), u("rates"), u("--brigade"), u("--catalogue"), u("1")},
        {u("import"), file, u("--into"), u("rates"), u("--currency"), u("eur")},
    };
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        EXPECT_EQ(run(args).code, 2);
    }
    EXPECT_EQ(run({u("rates")}).out, before);
}

// A price list whose every row carries a value in the last column of the
// sheet, and rows of formatted empty cells as wide as the sheet: 35 KB on
// disk, and the import keeps its memory to what the values need.
TEST_F(CliImport, RowsAsWideAsTheSheetImportInLittleMemory)
{
    // The test depends on /usr/bin/time and its -f format; without that binary the test is
    // skipped, not failed.
    if (!QFile::exists(u("/usr/bin/time")))
        GTEST_SKIP() << "/usr/bin/time is not installed";
    // The header row puts "Материал" in B and "Цена" in D. Rows 2 to 2001, 2000 in all, carry a
    // name in A, a unit in B, a price in D and a 1 in XFD, the sheet's 16384th and last column, so
    // every data row spans the full width.
    QByteArray rows = "<row r=\"1\">" + test::inlineCell("B1", "Материал")
        + test::inlineCell("D1", "Цена") + "</row>";
    for (int r = 2; r <= 2001; ++r) {
        const QByteArray n = QByteArray::number(r);
        rows += "<row r=\"" + n + "\">" + test::inlineCell("A" + n, "Клей " + n)
            + test::inlineCell("B" + n, "кг") + "<c r=\"D" + n + "\"><v>" + n + "</v></c><c r=\"XFD"
            + n + "\"><v>1</v></c></row>";
    }
    // One row of 16384 styled empty cells, repeated in rows 2002 to 2101: a reader that expanded
    // each row to its full width would hold 100 × 16384 cells for rows that have no values.
    QByteArray empty;
    for (int c = 0; c < 16384; ++c)
        empty += "<c s=\"1\"/>";
    for (int r = 2002; r <= 2101; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\">" + empty + "</row>";
    const QString file = writeFile("wide.xlsx", test::sheetPackage(rows));

    QProcess p;
    // %M makes time print the peak resident set size in kilobytes; the "peak=" tag lets it be
    // found after anything the program itself writes on stderr.
    p.start(u("/usr/bin/time"),
            {u("-f"), u("peak=%M"), u(RUVO_CLI_PATH), u("--workdir"), dir.path(), u("import"), file,
             u("--into"), u("materials")});
    ASSERT_TRUE(p.waitForFinished(300000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    // time writes its line last, so lastIndexOf finds it; the number after the five characters of
    // "peak=" is read as kilobytes.
    const qsizetype at = err.lastIndexOf(u("peak="));
    ASSERT_GE(at, 0) << err.toStdString();
    const qint64 peakKb = err.mid(at + 5).trimmed().toLongLong();
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's shadow memory and quarantine about double the peak;
    // the old reader still went well past this.
    constexpr qint64 limitMb = 1024;
#else
    constexpr qint64 limitMb = 300;
#endif
    // The bound is compared in kilobytes: without the sanitizer it is 300 × 1024 = 307200 KB.
    EXPECT_LT(peakKb, limitMb * 1024) << "peak memory " << peakKb / 1024 << " MB";
    // The last data row, "Клей 2001", must be in list 1, so the memory bound cannot be met by
    // dropping rows.
    const QString list = run({u("materials"), u("--list"), u("1")}).out;
    EXPECT_TRUE(list.contains(u("Клей 2001"))) << list.left(300).toStdString();
}

// A price list of 200 000 rows, each text a shared string of its own as
// spreadsheet programs write them, and the same list as CSV: the rows go into
// the catalogue as they are read, so the memory stays what the program needs
// whatever the length of the list (read whole, the CSV took 160 MB and the
// xlsx 360 MB).
TEST_F(CliImport, LongPriceListsImportInBoundedMemory)
{
    if (!QFile::exists(u("/usr/bin/time")))
        GTEST_SKIP() << "/usr/bin/time is not installed";
    // 200000 rows, written once as an xlsx whose texts are shared strings and once as a CSV whose
    // six-column header puts name, unit and price in columns 2, 3 and 6.
    constexpr int rows = 200000;
    QByteArray sheet, strings, csv = "№;Наименование;Ед. изм.;;;Цена, руб\n";
    int stringCount = 0;
    // Each call appends a new shared string and a cell of type "s" that points to it by index, so
    // no two texts share an entry: 2 header strings plus 2 per row give 400002 entries.
    const auto text = [&](const char *column, const QByteArray &row, const QByteArray &value) {
        strings += "<si><t>" + value + "</t></si>";
        sheet += "<c r=\"" + QByteArray(column) + row + "\" t=\"s\"><v>"
            + QByteArray::number(stringCount++) + "</v></c>";
    };
    sheet += "<row r=\"1\">";
    text("B", "1", "Наименование");
    text("F", "1", "Цена, руб");
    sheet += "</row>";
    // Item i goes to sheet row i + 1, below the header: i = 1 gives row 2 with name "Устройство
    // покрытия, вариант 1", unit "м2" and price "1.5", and each row ends with a styled empty cell
    // in XFD.
    for (int i = 1; i <= rows; ++i) {
        const QByteArray r = QByteArray::number(i + 1), n = QByteArray::number(i);
        const QByteArray name = "Устройство покрытия, вариант " + n, price = n + ".5";
        sheet += "<row r=\"" + r + "\">";
        text("B", r, name);
        text("C", r, "м2");
        sheet
            += "<c r=\"F" + r + "\"><v>" + price + "</v></c><c r=\"XFD" + r + "\" s=\"1\"/></row>";
        csv += n + ';' + name + ";м2;;;" + price + '\n';
    }
    // The package is assembled by hand: content types, the root relationship to the workbook, one
    // sheet in workbook.xml, and the workbook's relationships to the sheet and to the shared
    // strings.
    const QByteArray ns = "http://schemas.openxmlformats.org/";
    QList<QPair<QString, QByteArray>> parts
        = {{u("[Content_Types].xml"),
            "<?xml version=\"1.0\"?><Types xmlns=\"" + ns
                + "package/2006/content-types\"><Default Extension=\"xml\" "
                  "ContentType=\"application/xml\"/></Types>"},
           {u("_rels/.rels"),
            "<?xml version=\"1.0\"?><Relationships xmlns=\"" + ns
                + "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + ns
                + "officeDocument/2006/relationships/officeDocument\" "
                  "Target=\"xl/workbook.xml\"/></Relationships>"},
           {u("xl/workbook.xml"),
            "<?xml version=\"1.0\"?><workbook xmlns=\"" + ns
                + "spreadsheetml/2006/main\" xmlns:r=\"" + ns
                + "officeDocument/2006/relationships\"><sheets><sheet name=\"Прайс\" sheetId=\"1\" "
                  "r:id=\"rId1\"/></sheets></workbook>"},
           {u("xl/_rels/workbook.xml.rels"),
            "<?xml version=\"1.0\"?><Relationships xmlns=\"" + ns
                + "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + ns
                + "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                  "<Relationship Id=\"rId2\" Type=\""
                + ns
                + "officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                  "</Relationships>"},
           {u("xl/worksheets/sheet1.xml"),
            "<?xml version=\"1.0\"?><worksheet xmlns=\"" + ns
                + "spreadsheetml/2006/main\"><sheetData>" + sheet + "</sheetData></worksheet>"},
           {u("xl/sharedStrings.xml"),
            "<?xml version=\"1.0\"?><sst xmlns=\"" + ns + "spreadsheetml/2006/main\">" + strings
                + "</sst>"}};
    // Frees the test's own copies of the large buffers once they are in `parts`, and frees `parts`
    // and `csv` once the files are written.
    sheet.clear();
    strings.clear();
    const QString files[]
        = {writeFile("long.xlsx", office::ZipPackage::write(parts, 1)), writeFile("long.csv", csv)};
    parts.clear();
    csv.clear();

    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        QProcess p;
        p.start(u("/usr/bin/time"),
                {u("-f"), u("peak=%M"), u(RUVO_CLI_PATH), u("--workdir"), dir.path(), u("import"),
                 file, u("--into"), u("rates")});
        // Each import may take up to 600000 ms, ten minutes.
        ASSERT_TRUE(p.waitForFinished(600000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
        // Both formats must report exactly 200000 rates and nothing else.
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                  u("{\"kinds\":0,\"subkinds\":0,\"rates\":200000,\"resources\":0,\"materials\":0,"
                    "\"groups\":0,\"subgroups\":0}"));
        const qsizetype at = err.lastIndexOf(u("peak="));
        ASSERT_GE(at, 0) << err.toStdString();
        const qint64 peakKb = err.mid(at + 5).trimmed().toLongLong();
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer's shadow memory and its quarantine of freed blocks (a
        // quarter of a gigabyte) come on top; the bound below is the test.
        constexpr qint64 limitMb = 1024;
#else
        // 120 MB is 122880 KB, the bound checked below.
        constexpr qint64 limitMb = 120;
#endif
        EXPECT_LT(peakKb, limitMb * 1024) << "peak memory " << peakKb / 1024 << " MB";
    }
}

} // namespace
