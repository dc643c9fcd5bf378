/*
 * Feeds damaged or hostile packages to `Workbook::loadXlsx` and checks that each is refused with
 * an `Error` that carries a message, while the workbook stays usable. The damage starts from one
 * template workbook: parts are removed or replaced and repacked through `ZipPackage`, header sizes
 * are rewritten, large runs of zeros or deep nesting are compressed into small files, and random
 * bytes are changed. `expectRefused` is the common check. `fixtureParts` reads the template under
 * the same part and package limits the workbook uses.
 */
#include "OfficeTestTools.h"

#include "office/Error.h"
#include "office/Workbook.h"
#include "office/ZipPackage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ruvo::office;
using ruvo::Error;
using namespace ruvo::office::test;

namespace {

QByteArray fixture()
{
    QFile f(dataPath(QStringLiteral("lo-template.xlsx")));
    // If the template cannot be opened, this reports a failure and returns an empty array.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

QMap<QString, QByteArray> fixtureParts()
{
    return ZipPackage::read(fixture(), Workbook::MaxPartSize, Workbook::MaxPackageSize);
}

QByteArray repack(const QMap<QString, QByteArray> &parts)
{
    QList<QPair<QString, QByteArray>> entries;
    // `QMap` iterates in key order, so the entries are written sorted by part path.
    for (auto it = parts.cbegin(); it != parts.cend(); ++it)
        entries.append({it.key(), it.value()});
    return ZipPackage::write(entries, 1);
}

// Loading must end in an Error with a message, and leave a usable workbook.
void expectRefused(const QByteArray &data, const char *what)
{
    Workbook book;
    try {
        book.loadXlsx(data);
        ADD_FAILURE() << what << ": loaded";
    } catch (const Error &e) {
        EXPECT_FALSE(e.message().isEmpty()) << what;
    }
    // After a refused load, the workbook still has exactly one sheet.
    EXPECT_EQ(book.sheetCount(), 1) << what;
    // Writing a cell and serialising it shows the refused workbook still works.
    book.sheet(0)->setNumber(1, 1, 1);
    EXPECT_FALSE(book.toXlsx().isEmpty());
}

} // namespace

TEST(DamagedPackage, RefusedWithAMessage)
{
    const QByteArray good = fixture();
    expectRefused(QByteArray(), "empty");
    expectRefused("Это просто текст, а не таблица", "text");
    // Half a zip archive loses the part data near its end.
    expectRefused(good.left(good.size() / 2), "truncated");

    auto without = [](const QString &part) {
        // Each call starts from a fresh read of the template, so the damage never accumulates.
        auto parts = fixtureParts();
        parts.remove(part);
        return repack(parts);
    };
    expectRefused(without(QStringLiteral("[Content_Types].xml")), "no content types");
    expectRefused(without(QStringLiteral("xl/workbook.xml")), "no workbook");
    expectRefused(without(QStringLiteral("xl/worksheets/sheet1.xml")), "no sheet");
    expectRefused(without(QStringLiteral("xl/sharedStrings.xml")), "no strings");

    auto replaced = [](const QString &part, const QByteArray &content) {
        auto parts = fixtureParts();
        parts.insert(part, content);
        return repack(parts);
    };
    expectRefused(
        replaced(QStringLiteral("xl/worksheets/sheet1.xml"), "<worksheet><sheetData><row>"),
        "unclosed sheet");
    expectRefused(replaced(QStringLiteral("xl/styles.xml"), "<styleSheet><fonts></styleSheet>"),
                  "bad styles");
    // ZZZZ lies beyond the last column, XFD.
    expectRefused(replaced(QStringLiteral("xl/worksheets/sheet1.xml"),
                           "<worksheet><sheetData><row r=\"1\"><c r=\"ZZZZ1\"><v>1</v></c></row>"
                           "</sheetData></worksheet>"),
                  "bad cell address");
    // The cell points at shared string 99, which the shared strings part must not hold for this to
    // be refused.
    expectRefused(
        replaced(QStringLiteral("xl/worksheets/sheet1.xml"),
                 "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>99</v></c></row>"
                 "</sheetData></worksheet>"),
        "string index");
}

TEST(DamagedPackage, ZipBombStopsAtTheLimit)
{
    // 300 MB of zeros deflate to a few hundred kilobytes.
    auto parts = fixtureParts();
    parts.insert(QStringLiteral("xl/media/bomb.bin"), QByteArray(300 * 1024 * 1024, '\0'));
    QByteArray bomb = repack(parts);
    // Clearing frees the 300 MB before the load is attempted.
    parts.clear();
    ASSERT_LT(bomb.size(), 2 * 1024 * 1024);
    expectRefused(bomb, "bomb");
}

TEST(DamagedPackage, DeclaredSizesAreNotTrusted)
{
    auto parts = fixtureParts();
    parts.insert(QStringLiteral("xl/media/big.bin"), QByteArray(1000, 'x'));
    QByteArray data = repack(parts);
    // Rewrite the declared sizes of that entry to about 4 GB in the local and central headers.
    QByteArray lying = data;
    const QByteArray name = "xl/media/big.bin";
    // The name occurs once in its local header and once in the central directory. Each occurrence
    // is patched.
    for (qsizetype at = lying.indexOf(name); at >= 0; at = lying.indexOf(name, at + 1)) {
        // By the zip format, a central directory header is 46 bytes long before its file name and
        // starts with `PK\x01\x02`. Anything else is taken as a local header, which is 30 bytes
        // long.
        const bool central = lying.mid(at - 46, 4) == QByteArray("PK\x01\x02", 4);
        // The uncompressed size sits at offset 24 in a central header and at offset 22 in a local
        // one.
        const qsizetype sizeField = central ? at - 46 + 24 : at - 30 + 22;
        for (int i = 0; i < 4; ++i)
            lying[sizeField + i] = char(i == 0 ? 0xF0 : 0xFF);
    }
    expectRefused(lying, "declared 4 GB");

    // A bomb that declares 10 bytes: the limit counts what really comes out.
    auto bombParts = fixtureParts();
    bombParts.insert(QStringLiteral("xl/media/big.bin"), QByteArray(300 * 1024 * 1024, '\0'));
    QByteArray small = repack(bombParts);
    bombParts.clear();
    for (qsizetype at = small.indexOf(name); at >= 0; at = small.indexOf(name, at + 1)) {
        const bool central = small.mid(at - 46, 4) == QByteArray("PK\x01\x02", 4);
        const qsizetype sizeField = central ? at - 46 + 24 : at - 30 + 22;
        // The bytes 0A 00 00 00 declare 10 bytes, while the data inflates to 300 MB.
        small[sizeField] = char(10);
        for (int i = 1; i < 4; ++i)
            small[sizeField + i] = 0;
    }
    expectRefused(small, "bomb declaring 10 bytes");
}

// An element the reader keeps without understanding it, nested two million
// deep after the cells: a 15 KB file once kept the reader busy for minutes.
TEST(DamagedPackage, DeeplyNestedUnknownElementsAreRefusedQuickly)
{
    const int depth = 2000000;
    QByteArray sheet
        = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
          "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>";
    // Each level adds `<a>` and `</a>`, 7 bytes, so the sheet grows to about 14 MB before
    // compression.
    sheet.reserve(sheet.size() + depth * 7 + 20);
    for (int i = 0; i < depth; ++i)
        sheet += "<a>";
    for (int i = 0; i < depth; ++i)
        sheet += "</a>";
    sheet += "</worksheet>";
    auto parts = fixtureParts();
    parts.insert(QStringLiteral("xl/worksheets/sheet1.xml"), sheet);
    sheet.clear();
    QElapsedTimer clock;
    clock.start();
    const QByteArray hostile = repack(parts);
    EXPECT_LT(hostile.size(), 200 * 1024);
    expectRefused(hostile, "nested two million deep");
    // The time covers repacking as well as the refusal.
    EXPECT_LT(clock.elapsed(), 20000);
    // Loads again only to read the message. `expectRefused` has already checked that the load
    // fails.
    try {
        Workbook().loadXlsx(hostile);
    } catch (const Error &e) {
        // The message must contain the fixed word the reader uses for this refusal.
        EXPECT_TRUE(e.message().contains(QStringLiteral("вложены"))) << e.message().toStdString();
    }

    // Kept elements a few levels deep, as real files have them, still load and
    // are written back.
    QByteArray kept
        = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
          "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"
          "<extLst><ext uri=\"{1}\" xmlns:x14=\"http://x14\"><x14:a><x14:b><x14:c v=\"1\"/>"
          "</x14:b></x14:a></ext></extLst></worksheet>";
    // `parts` still holds the template's other parts, so only the sheet changes.
    parts.insert(QStringLiteral("xl/worksheets/sheet1.xml"), kept);
    Workbook book;
    book.loadXlsx(repack(parts));
    EXPECT_EQ(book.sheet(0)->value(1, 1).toDouble(), 1);
    const QByteArray written = book.toXlsx();
    const auto back = ZipPackage::read(written, Workbook::MaxPartSize, Workbook::MaxPackageSize);
    // The innermost kept element must appear in the written sheet exactly as it was read.
    EXPECT_TRUE(
        back.value(QStringLiteral("xl/worksheets/sheet1.xml")).contains("<x14:c v=\"1\"/>"));
}

TEST(DamagedPackage, RandomDamageNeverCrashes)
{
    const QByteArray good = fixture();
    // A fixed seed gives the same 300 damaged files on every run.
    QRandomGenerator random(20240305);
    int refused = 0;
    for (int i = 0; i < 300; ++i) {
        QByteArray data = good;
        // `bounded(8)` gives 0 to 7, so each file gets 1 to 8 changed bytes.
        const int flips = 1 + int(random.bounded(8));
        for (int k = 0; k < flips; ++k)
            data[random.bounded(int(data.size()))] = char(random.bounded(256));
        Workbook book;
        try {
            book.loadXlsx(data);
            // Writing is inside the `try` too: a file that loads despite the damage must also
            // serialise without crashing.
            book.toXlsx();
        } catch (const Error &) {
            ++refused;
        }
    }
    // At least one refusal shows the changed bytes actually reached the reader.
    EXPECT_GT(refused, 0);
}
