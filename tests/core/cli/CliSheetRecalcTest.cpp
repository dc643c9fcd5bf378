/*
 * Checks the "sheet-recalc" command. It reads an .xlsx, recomputes its formulas, writes the result
 * to --out and prints a JSON report. The report gives cell and formula counts, per-sheet figures,
 * formulas left without a value ("uncached") and formulas whose stored values were kept ("kept").
 * Test workbooks are built with office::Workbook, with XlsxWriter when cached values are set by
 * hand, or as raw sheet XML, and the output copy is loaded back to check values. Further cases
 * cover unreadable input, deeply nested and doubling formulas, and a run under an address-space
 * limit set with prlimit.
 */
#include "core/CliSupport.h"
#include "core/SheetPackage.h"
#include "core/TestSupport.h"

#include "office/Workbook.h"
#include "office/XlsxWriter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>

using namespace ruvo;
using test::CliRun;
using test::runCli;

namespace {

TEST(CliSheetRecalc, RecalculatesWritesAndReportsWhatItLeft)
{
    test::TempFolder dir;
    const QString in = dir.path() + QStringLiteral("/шаблон.xlsx");
    const QString out = dir.path() + QStringLiteral("/копия.xlsx");
    {
        office::Workbook book;
        office::Worksheet *ws = book.sheet(0);
        // The first sheet gets A1=2, A2=3, A3=SUM(A1:A2)*10 and A4=NOW(); the second sheet gets
        // one text cell.
        ws->setNumber(1, 1, 2);
        ws->setNumber(2, 1, 3);
        ws->setStoredFormula(3, 1, QStringLiteral("SUM(A1:A2)*10"));
        ws->setStoredFormula(4, 1, QStringLiteral("NOW()"));
        book.addSheet(QStringLiteral("Второй"))->setText(1, 1, QStringLiteral("текст"));
        book.save(in);
    }
    const CliRun r = runCli({QStringLiteral("sheet-recalc"), in, QStringLiteral("--out"), out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = r.json();
    // Four cells on the first sheet plus one on "Второй" make 5; the two formulas are A3 and A4.
    EXPECT_EQ(o.value(QStringLiteral("cells")).toInt(), 5);
    EXPECT_EQ(o.value(QStringLiteral("formulas")).toInt(), 2);
    const QJsonArray sheets = o.value(QStringLiteral("sheets")).toArray();
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[1].toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("Второй"));
    EXPECT_EQ(sheets[0].toObject().value(QStringLiteral("formulas")).toInt(), 2);
    const QJsonArray uncached = o.value(QStringLiteral("uncached")).toArray();
    // NOW() is the one formula left without a value, reported as cell A4.
    ASSERT_EQ(uncached.size(), 1);
    EXPECT_EQ(uncached[0].toObject().value(QStringLiteral("cell")).toString(),
              QStringLiteral("A4"));
    EXPECT_TRUE(o.contains(QStringLiteral("ms")));

    office::Workbook copy;
    copy.load(out);
    // A3 is (2+3)*10 = 50; A4 has no value in the copy, matching its place in "uncached".
    EXPECT_EQ(copy.sheet(0)->value(3, 1).toDouble(), 50);
    EXPECT_FALSE(copy.sheet(0)->value(4, 1).isValid());
}

// A file saved elsewhere with values for every formula: the one we cannot
// recompute and the one that depends on it are reported as kept and keep the
// file's values; the others get ours.
TEST(CliSheetRecalc, FormulasItCannotRecomputeKeepTheFilesValues)
{
    test::TempFolder dir;
    const QString in = dir.path() + QStringLiteral("/чужая.xlsx");
    const QString out = dir.path() + QStringLiteral("/копия.xlsx");
    {
        office::Workbook book;
        office::Worksheet *ws = book.sheet(0);
        ws->setNumber(1, 1, 2);
        ws->setStoredFormula(2, 1, QStringLiteral("TODAY()"));
        ws->setStoredFormula(3, 1, QStringLiteral("A2+A1"));
        ws->setStoredFormula(4, 1, QStringLiteral("A1*10"));
        // The values the other program cached, the last one out of date.
        for (const auto &[row, value] : {std::pair {2, 46000.0}, {3, 46002.0}, {4, 7.0}}) {
            office::Cell &c = ws->cellAt(row, 1);
            c.type = office::Cell::Type::Number;
            c.number = value;
            c.hasCachedValue = true;
        }
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Written through XlsxWriter directly so that the hasCachedValue flags set above reach the
        // file.
        f.write(office::XlsxWriter::write(book));
    }
    const CliRun r = runCli({QStringLiteral("sheet-recalc"), in, QStringLiteral("--out"), out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = r.json();
    QStringList kept;
    for (const auto &k : o.value(QStringLiteral("kept")).toArray())
        kept << k.toObject().value(QStringLiteral("cell")).toString();
    // TODAY() cannot be recomputed and A3 reads A2, so both keep the file's values; nothing is
    // uncached and only A4 is computed.
    EXPECT_EQ(kept, (QStringList {QStringLiteral("A2"), QStringLiteral("A3")}));
    EXPECT_TRUE(o.value(QStringLiteral("uncached")).toArray().isEmpty());
    EXPECT_EQ(o.value(QStringLiteral("computed")).toInt(), 1);

    office::Workbook copy;
    copy.load(out);
    EXPECT_EQ(copy.sheet(0)->value(2, 1).toDouble(), 46000);
    EXPECT_EQ(copy.sheet(0)->value(3, 1).toDouble(), 46002);
    // A4 gets the recomputed 2*10 = 20 in place of the cached 7.
    EXPECT_EQ(copy.sheet(0)->value(4, 1).toDouble(), 20);
}

TEST(CliSheetRecalc, AnUnreadableFileGivesItsReason)
{
    test::TempFolder dir;
    struct Case
    {
        const char *name;
        QByteArray data;
        const char *reason;
    };
    // The first case is plain text under an .xlsx name; the second is a byte sequence the command
    // is expected to report as password-protected.
    const Case cases[] = {
        {"текст.xlsx", "не книга", "не читается"},
        {"пароль.xlsx",
         QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0')
             + QByteArray(reinterpret_cast<const char *>(u"EncryptedPackage"), 32),
         "защищена паролем"},
    };
    for (const Case &c : cases) {
        const QString path = dir.path() + u'/' + QString::fromUtf8(c.name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.data);
        f.close();
        const CliRun r = runCli({QStringLiteral("sheet-recalc"), path, QStringLiteral("--out"),
                                 dir.path() + QStringLiteral("/out.xlsx")});
        // Every failure must give code 1, the reason on stderr, nothing on stdout, and no output
        // file.
        EXPECT_EQ(r.code, 1) << c.name;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.reason))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/out.xlsx")));
    }
}

} // namespace

// Formulas written to hurt reach the command as a small file: each is left
// without a value and named, and the command ends normally.
TEST(CliSheetRecalc, HostileFormulasAreNamedNotFollowed)
{
    test::TempFolder dir;
    const QString in = dir.path() + QStringLiteral("/шаблон.xlsx");
    const QString out = dir.path() + QStringLiteral("/копия.xlsx");
    {
        office::Workbook book;
        office::Worksheet *ws = book.sheet(0);
        // A1 nests 10000 parentheses, A2 nests 10000 ABS calls and A3 has 100000 leading minus
        // signs; each must end up named in "uncached" without stopping the command.
        ws->setStoredFormula(1, 1,
                             QStringLiteral("(").repeated(10000) + QStringLiteral("1")
                                 + QStringLiteral(")").repeated(10000));
        ws->setStoredFormula(2, 1,
                             QStringLiteral("ABS(").repeated(10000) + QStringLiteral("1")
                                 + QStringLiteral(")").repeated(10000));
        ws->setStoredFormula(3, 1, QStringLiteral("-").repeated(100000) + QStringLiteral("1"));
        ws->setText(1, 2, QStringLiteral("x"));
        // B1 is "x" and each Br is B(r-1)&B(r-1), so Br's text is 2^(r-1) characters long; B15
        // holds 2^14 = 16384 characters.
        for (int r = 2; r <= 44; ++r)
            ws->setStoredFormula(r, 2, QStringLiteral("B%1&B%1").arg(r - 1));
        // A plain formula after the deep ones shows the rest of the sheet is still computed: 2+2 =
        // 4.
        ws->setStoredFormula(4, 1, QStringLiteral("2+2"));
        book.save(in);
    }
    const CliRun r = runCli({QStringLiteral("sheet-recalc"), in, QStringLiteral("--out"), out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QStringList named;
    for (const auto &u : r.json().value(QStringLiteral("uncached")).toArray())
        named << u.toObject().value(QStringLiteral("cell")).toString();
    // Only the three deep formulas are named; the doubling texts in column B do not appear in
    // "uncached".
    EXPECT_EQ(named,
              (QStringList {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3")}));

    office::Workbook copy;
    copy.load(out);
    EXPECT_EQ(copy.sheet(0)->value(4, 1).toDouble(), 4);
    EXPECT_EQ(copy.sheet(0)->value(15, 2).toString().size(), 16384);
    // At row 44 the text would be 2^43 characters long; the cell is expected to hold #VALUE!
    // instead.
    EXPECT_EQ(copy.sheet(0)->value(44, 2).toString(), QStringLiteral("#VALUE!"));
}

// A command that runs out of memory half way says so and ends with an error,
// leaving no file behind; a command that needs little runs under the same
// limit, so the limit is the workbook's doing.
TEST(CliSheetRecalc, RunningOutOfMemoryEndsTheCommandWithAMessage)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves more address space than any limit allows";
#endif
    const QString prlimit = QStringLiteral("/usr/bin/prlimit");
    // The test is skipped where prlimit is not found at this path.
    if (!QFile::exists(prlimit))
        GTEST_SKIP() << "prlimit is not installed";
    test::TempFolder dir;
    QByteArray rows;
    // Builds 200000 rows, each with a text cell, a number and a formula Cn = Bn*2.
    for (int r = 1; r <= 200000; ++r) {
        const QByteArray n = QByteArray::number(r);
        rows += "<row r=\"" + n + "\">" + test::inlineCell("A" + n, "Строка " + n) + "<c r=\"B" + n
            + "\"><v>" + n + "</v></c><c r=\"C" + n + "\"><f>B" + n + "*2</f></c></row>";
    }
    const QString in = dir.file(QStringLiteral("big.xlsx"));
    const QString out = dir.file(QStringLiteral("out.xlsx"));
    {
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(test::sheetPackage(rows));
    }
    // The row XML is no longer needed once the package is on disk.
    rows.clear();

    const struct
    {
        QStringList args;
        int code;
        const char *err;
    } cases[] = {
        {{QStringLiteral("words"), QStringLiteral("5")}, 0, ""},
        {{QStringLiteral("sheet-recalc"), in, QStringLiteral("--out"), out},
         1,
         "Не хватило памяти: команда sheet-recalc прервана."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.first().toStdString());
        QProcess p;
        // --as caps the child's address space at 250 << 20 = 262144000 bytes (250 MiB); the
        // command binary from RUVO_CLI_PATH runs under it with this test's folder as working
        // folder.
        p.start(prlimit,
                QStringList {QStringLiteral("--as=%1").arg(250 << 20),
                             QStringLiteral(RUVO_CLI_PATH), QStringLiteral("--workdir"), dir.path()}
                    + c.args);
        // Each command gets up to 300000 ms, that is five minutes.
        ASSERT_TRUE(p.waitForFinished(300000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // Both commands must exit normally rather than crash or be killed. "words 5" must exit
        // with 0 under the same limit, and its empty expected message matches any output.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(p.exitCode(), c.code) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.err))) << err.toStdString();
    }
    // The interrupted recalculation must leave no output file behind.
    EXPECT_FALSE(QFile::exists(out));
}
