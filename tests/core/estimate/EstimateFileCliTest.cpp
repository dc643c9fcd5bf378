/*
 * Runs the command-line tool on estimate files built through EstimateFile and checks the JSON it
 * prints. Each test saves a document inside a scoped Databases module, so the databases are closed
 * before runCli starts the tool against the same working folder. The "totals" output must match
 * the arithmetic of sections, subsections, coefficients and VAT, and for large or odd files it
 * must match byte for byte the document that an EstimateSession builds from the same file. Other
 * tests check the exit codes and messages for unusable files, and check that "totals", "export"
 * and "invoice" print the same kopeck figures.
 */
#include "core/CliSupport.h"
#include "core/TestSupport.h"
#include "core/app/EstimateSession.h"
#include "core/coefficients/CoefficientSet.h"
#include "core/data/Databases.h"
#include "core/data/SqliteDatabase.h"
#include "core/estimate/EstimateFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

using namespace ruvo;
using test::CliRun;
using test::runCli;

namespace {

// Builds a grid row from UTF-8 literals. A row without a rate number, such as a section title or
// total, gets no unit; every other row gets "м2". Cells not named here stay at their defaults.
EstimateRow row(const char *rate, const char *name, const char *qty, const char *price,
                const char *sum)
{
    EstimateRow r;
    r.cell(colNumRasDoc) = QString::fromUtf8(rate);
    r.cell(colNameRabDoc) = QString::fromUtf8(name);
    r.cell(colEdIzmDoc) = rate[0] ? QStringLiteral("м2") : QString();
    r.cell(colKolvoDoc) = QString::fromUtf8(qty);
    r.cell(colPriceDoc) = QString::fromUtf8(price);
    r.cell(colSumDoc) = QString::fromUtf8(sum);
    return r;
}

// The totals command must read the saved file, not the working copy, and must leave the working
// copy's bytes untouched.
TEST(TotalsCommand, PrintsTheTotalsOfAFileWithoutTouchingTheWorkingCopy)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    const QString file = dir.file("Sm/смета.sim");
    {
        Databases module(paths);
        EstimateDocument doc;
        EstimateFile::createNew(module, nullptr, doc, QDate(2024, 1, 15));
        SqliteDatabase &db = module.estimate().db();
        CoefficientSet::restoreDefault(db);
        // With VAT of 18 % included, the VAT is 1920 − 1920 / 1.18 = 1920 − 1627.12 = 292.88.
        CoefficientSet::setChecked(db, "CheckBox8", true); // VAT 18 % included
        CoefficientSet::setValue(db, "SpinBox8", QStringLiteral("18"));
        doc.rows = {
            row("", "РАЗДЕЛ 1. ПОЛЫ", "", "", ""), row("1-1", "Стяжка", "10", "120", "1200"),
            row("1-2", "Грунтовка", "10", "72", "720"), row("", "Итого по разделу 1", "", "", "")};
        doc.params.currency = 0;
        ASSERT_TRUE(EstimateFile::save(module, doc, file).succeeded());
        // The user's working copy now holds something else.
        EstimateFile::createNew(module, nullptr, doc, QDate(2024, 1, 16));
    }
    // These bytes are compared again after the command has run.
    QFile working(paths.estimateDb());
    ASSERT_TRUE(working.open(QIODevice::ReadOnly));
    const QByteArray before = working.readAll();
    working.close();

    const CliRun r = runCli({"--workdir", dir.path(), "totals", file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject json = r.json();
    EXPECT_EQ(json.value("kind").toInt(-1), 0);
    EXPECT_DOUBLE_EQ(json.value("works").toDouble(), 1920);
    EXPECT_DOUBLE_EQ(json.value("total").toDouble(), 1920);
    EXPECT_EQ(json.value("vat").toDouble(), 292.88); // 1920 - 1920 / 1,18, to the kopeck
    // The text form uses a no-break space between thousands and a comma before the kopecks.
    EXPECT_EQ(json.value("total_text").toString(), QStringLiteral("1\u00A0920,00"));
    EXPECT_TRUE(json.value("words").toString().startsWith(QStringLiteral("Одна тысяча девятьсот")));
    const QJsonArray rows = json.value("rows").toArray();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1].toObject().value("num").toString(), QStringLiteral("2"));
    EXPECT_EQ(rows[2].toObject().value("name").toString(), QStringLiteral("Грунтовка"));
    EXPECT_EQ(rows[2].toObject().value("qty").toString(), QStringLiteral("10"));
    // The section total was saved with an empty sum. The command fills it in as the grid does:
    // 1200 + 720 = 1920.
    EXPECT_EQ(rows[3].toObject().value("sum").toString(), QStringLiteral("1920"));

    working.open(QIODevice::ReadOnly);
    EXPECT_EQ(working.readAll(), before);
}

// The subsection total of a section that follows a closed one holds its own
// positions only, as the window and the documents show it.
TEST(TotalsCommand, SubsectionTotalAfterAClosedSection)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    const QString file = dir.file("Sm/подраздел.sim");
    {
        Databases module(paths);
        EstimateDocument doc;
        EstimateFile::createNew(module, nullptr, doc, QDate(2024, 1, 15));
        // Eight leading spaces mark a subsection title and its total the way the grid writes them.
        const QString k8(8, QLatin1Char(' '));
        doc.rows = {row("", "РАЗДЕЛ 1. ДЕМОНТАЖ", "", "", ""),
                    row("1-1", "Демонтаж", "1", "6145", "6145"),
                    row("", "Итого по разделу 1", "", "", ""),
                    row("", "РАЗДЕЛ 2. ОТДЕЛКА", "", "", ""),
                    row("", (k8 + "§ 2.1. СТЕНЫ").toUtf8().constData(), "", "", ""),
                    row("2-1", "Штукатурка", "60", "497", "29820"),
                    row("", (k8 + "Итого по § 2.1").toUtf8().constData(), "", "", ""),
                    row("", "Итого по разделу 2", "", "", "")};
        ASSERT_TRUE(EstimateFile::save(module, doc, file).succeeded());
    }
    const CliRun r = runCli({"--workdir", dir.path(), "totals", file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray rows = r.json().value("rows").toArray();
    ASSERT_EQ(rows.size(), 8);
    // Section 1 totals 6145. The subsection and section 2 both total 29820, without section 1's
    // 6145. The grand total is 6145 + 29820 = 35965.
    EXPECT_EQ(rows[2].toObject().value("sum").toString(), QStringLiteral("6145"));
    EXPECT_EQ(rows[6].toObject().value("sum").toString(), QStringLiteral("29820"));
    EXPECT_EQ(rows[7].toObject().value("sum").toString(), QStringLiteral("29820"));
    EXPECT_DOUBLE_EQ(r.json().value("total").toDouble(), 35965);
}

// The rows are written in batches straight from the file; the text is the
// one document of everything the window's grid holds, byte for byte, for
// every character a cell may hold.
TEST(TotalsCommand, RowsOfABigFileAreTheGridsInOneDocument)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    const QString file = dir.file("Sm/большая.sim");
    {
        Databases module(paths);
        EstimateDocument doc;
        EstimateFile::createNew(module, nullptr, doc, QDate(2024, 1, 15));
        // Each section has a title, 45 positions and a total, which is 47 rows. 100 sections give
        // 4700 rows, more than one batch of 4096.
        for (int section = 1; section <= 100; ++section) {
            doc.rows.append(row("",
                                QStringLiteral("РАЗДЕЛ %1. ПОЛЫ").arg(section).toUtf8().constData(),
                                "", "", ""));
            for (int p = 1; p <= 45; ++p) {
                // Position 7 of every section carries a double quote, a backslash, a tab and a
                // newline, all of which JSON has to escape.
                const QByteArray name = p == 7 ? "Стяжка \"М150\" \\ слой\tвторой\nряд"
                                               : QStringLiteral("Стяжка %1").arg(p).toUtf8();
                // Position p has the sum 2p, so each section totals 2 × (1 + … + 45) = 2070. That
                // is the figure checked at index 46, the total row of section 1.
                doc.rows.append(row("1-1", name.constData(), "2", QByteArray::number(p).constData(),
                                    QByteArray::number(2 * p).constData()));
            }
            doc.rows.append(
                row("", QStringLiteral("Итого по разделу %1").arg(section).toUtf8().constData(), "",
                    "", ""));
        }
        // Every character a cell can hold, in the unit, where it changes nothing else.
        QString every;
        // Every code point of the basic plane from 1 up, skipping surrogates, plus two characters
        // outside that plane. They all go into the unit cell of the fifth position, which takes
        // part in no sum.
        for (char32_t c = 1; c < 0x10000; ++c) {
            if (!QChar::isSurrogate(c))
                every += QChar(c);
        }
        every += QString::fromUcs4(U"\U0001F4D0\U00010348");
        doc.rows[5].cell(colEdIzmDoc) = every;
        ASSERT_TRUE(EstimateFile::save(module, doc, file).succeeded());
    }
    // What the window shows of the file.
    QJsonObject expected;
    {
        // The expected text comes from an EstimateSession on a separate scratch folder, so the
        // command's own working folder is never touched by it. The keys are inserted in the order
        // the command prints them.
        test::TempFolder work;
        WorkPaths scratch(work.path());
        scratch.ensureFolders();
        Databases module(scratch);
        EstimateSession session(&module);
        session.setWordListFolder(paths.sh());
        ASSERT_TRUE(session.open(file, DocumentParams()).succeeded());
        QJsonArray rows;
        for (const EstimateRow &r : session.grid().rows())
            rows.append(QJsonObject {{"num", r.cell(colNumDoc)},
                                     {"number", r.rateNumber()},
                                     {"name", r.name()},
                                     {"unit", r.unit()},
                                     {"qty", r.quantity()},
                                     {"price", r.price()},
                                     {"sum", r.sum()}});
        // This guards the point of the test: the output must cross a batch boundary.
        ASSERT_GT(rows.size(), 4096); // more than one batch
        const TotalsResult &t = session.totals();
        expected = {{"kind", 0},
                    {"works", t.worksSum},
                    {"materials", session.materialsTotals().total},
                    {"total", t.total},
                    {"vat", t.vat},
                    {"total_text", t.totalText},
                    {"words", t.words},
                    {"rows", rows}};
    }
    const CliRun r = runCli({"--workdir", dir.path(), "totals", file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The whole of stdout must equal the compact JSON plus one newline.
    EXPECT_EQ(r.out,
              QString::fromUtf8(QJsonDocument(expected).toJson(QJsonDocument::Compact)) + u'\n');
    EXPECT_EQ(r.json().value("rows").toArray().at(46).toObject().value("sum").toString(),
              QStringLiteral("2070"));
}

TEST(TotalsCommand, FileThatCannotBeOpened)
{
    test::TempFolder dir;
    // A missing file and a text file that is not a database both exit with 1 and give their own
    // message on stderr. A "totals" without a file exits with 2.
    const CliRun missing = runCli({"--workdir", dir.path(), "totals", dir.file("нет.sim")});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("Файл не найден")))
        << missing.err.toStdString();
    QFile f(dir.file("bad.sim"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("не база данных, просто текст");
    f.close();
    const CliRun bad = runCli({"--workdir", dir.path(), "totals", dir.file("bad.sim")});
    EXPECT_EQ(bad.code, 1);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("повреждён"))) << bad.err.toStdString();
    EXPECT_EQ(runCli({"totals"}).code, 2);
}

// Every command prints the same kopeck figure of a total whose steps leave
// long binary tails: the totals, the export and the invoice.
TEST(TotalsCommand, EveryCommandPrintsTheSameKopeckTotal)
{
    test::TempFolder dir;
    // "init" prepares the working folder the later commands read.
    ASSERT_EQ(runCli({"--workdir", dir.path(), "init"}).code, 0);
    WorkPaths paths(dir.path());
    const QString file = dir.file("Sm/смета.sim");
    {
        Databases module(paths);
        EstimateDocument doc;
        EstimateFile::createNew(module, nullptr, doc, QDate(2024, 1, 15));
        SqliteDatabase &db = module.estimate().db();
        CoefficientSet::restoreDefault(db);
        // The coefficients are a factor of 1.0735 and a discount of 7.5 % on the works, overheads
        // of 12.5 %, and VAT of 20 % included. The steps leave long binary fractions, so only
        // rounding to kopecks at each step prints exactly 2481.1.
        CoefficientSet::setChecked(db, "CheckBox1", true); // a factor on the works
        CoefficientSet::setValue(db, "SpinBox1", QStringLiteral("1,0735"));
        CoefficientSet::setChecked(db, "CheckBox5", true); // a discount on the works
        CoefficientSet::setValue(db, "SpinBox5", QStringLiteral("7,5"));
        CoefficientSet::setChecked(db, "CheckBox7", true); // overheads
        CoefficientSet::setValue(db, "SpinBox7", QStringLiteral("12,5"));
        CoefficientSet::setChecked(db, "CheckBox8", true); // VAT included
        CoefficientSet::setValue(db, "SpinBox8", QStringLiteral("20"));
        doc.rows
            = {row("", "РАЗДЕЛ 1. ПОЛЫ", "", "", ""), row("1-1", "Стяжка", "10,28", "120", "1234"),
               row("1-2", "Грунтовка", "13,71", "72", "987"),
               row("", "Итого по разделу 1", "", "", "")};
        doc.params.currency = 0;
        ASSERT_TRUE(EstimateFile::save(module, doc, file).succeeded());
    }
    // 2221 * 1,0735 = 2384,24; less 7,5 % (178,82) = 2205,42; overheads
    // 12,5 % (275,68) = 2481,10; of it VAT 20 % included 413,52.
    const auto figure = [](const QString &out, const char *key) {
        // The regular expression captures the raw text after "key": up to the next comma or brace.
        // A printed tail such as 2481.0999 would fail the match, where a parsed comparison would
        // hide it.
        const QRegularExpression number(QStringLiteral("\"%1\":([^,}]*)").arg(QLatin1String(key)));
        return number.match(out).captured(1);
    };
    const CliRun totals = runCli({"--workdir", dir.path(), "totals", file});
    ASSERT_EQ(totals.code, 0) << totals.err.toStdString();
    EXPECT_EQ(figure(totals.out, "total"), QStringLiteral("2481.1"));
    EXPECT_EQ(figure(totals.out, "vat"), QStringLiteral("413.52"));
    EXPECT_EQ(figure(totals.out, "works"), QStringLiteral("2221"));
    EXPECT_EQ(totals.json().value("total_text").toString(), QStringLiteral("2\u00A0481,10"));

    // "export" writes the workbook to --out and prints the same total.
    const CliRun exported
        = runCli({"--workdir", dir.path(), "export", file, "--out", dir.file("смета.xlsx")});
    ASSERT_EQ(exported.code, 0) << exported.err.toStdString();
    EXPECT_EQ(figure(exported.out, "total"), QStringLiteral("2481.1"));

    // "invoice" is given the same VAT of 20 % included, so its amount and VAT must equal the
    // totals command's total and VAT.
    const CliRun invoice = runCli({"--workdir", dir.path(), "invoice", file, "--out",
                                   dir.file("счёт.xlsx"), "--vat", "20", "--vat-mode", "included"});
    ASSERT_EQ(invoice.code, 0) << invoice.err.toStdString();
    EXPECT_EQ(figure(invoice.out, "amount"), QStringLiteral("2481.1"));
    EXPECT_EQ(figure(invoice.out, "vat"), QStringLiteral("413.52"));
}

} // namespace

namespace {

// Standard output as bytes: read as text, a byte that is not UTF-8 would
// hide behind its replacement.
QByteArray totalsBytes(const QString &workdir, const QString &file)
{
    // Runs the tool binary straight from RUVO_CLI_PATH and waits up to 120 s. It returns stdout
    // undecoded, so the comparison sees every byte.
    QProcess p;
    p.start(QStringLiteral(RUVO_CLI_PATH),
            {QStringLiteral("--workdir"), workdir, QStringLiteral("totals"), file});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// The document the window's grid makes of `file`, as one compact JSON text.
QByteArray gridDocument(const QString &file, const WorkPaths &words)
{
    // Opens the file in an EstimateSession on a scratch working folder, using the word lists of
    // the file's own folder. It serialises the grid rows and the totals with the same keys and
    // order as the totals command, and ends with the same newline.
    test::TempFolder work;
    WorkPaths scratch(work.path());
    scratch.ensureFolders();
    Databases module(scratch);
    EstimateSession session(&module);
    session.setWordListFolder(words.sh());
    EXPECT_TRUE(session.open(file, DocumentParams()).succeeded());
    QJsonArray rows;
    for (const EstimateRow &r : session.grid().rows())
        rows.append(QJsonObject {{"num", r.cell(colNumDoc)},
                                 {"number", r.rateNumber()},
                                 {"name", r.name()},
                                 {"unit", r.unit()},
                                 {"qty", r.quantity()},
                                 {"price", r.price()},
                                 {"sum", r.sum()}});
    const TotalsResult &t = session.totals();
    const QJsonObject o {
        {"kind", 0},        {"works", t.worksSum}, {"materials", session.materialsTotals().total},
        {"total", t.total}, {"vat", t.vat},        {"total_text", t.totalText},
        {"words", t.words}, {"rows", rows}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

// The rows go out as the file's bytes; cells the grid would show otherwise
// (bytes that are not UTF-8, control characters, a column the file lacks)
// still come out as the grid shows them.
TEST(TotalsCommand, CellsTheGridDecodesComeOutAsItShowsThem)
{
    // Each case changes the saved file with raw SQL after EstimateFile has written it. The
    // command's bytes must then still equal what the grid makes of the file.
    struct Case
    {
        const char *name;
        const char *change; // statements run on the saved file
    };
    // CAST of a blob to TEXT stores the bytes unchanged, which lets text cells hold bytes that are
    // not UTF-8 and control bytes. The last case rebuilds smeta from the listed columns only, so
    // edizm and the other columns are gone.
    const Case cases[] = {
        {"bytes that are not UTF-8",
         "UPDATE smeta SET nameras = CAST(X'C1F2FF20D0B0ED' AS TEXT), "
         "edizm = CAST(X'6DEDA080F0908D' AS TEXT), kolvo = CAST(X'31C0AF' AS TEXT) "
         "WHERE edras = '1-1'"},
        {"control characters and a NUL",
         "UPDATE smeta SET nameras = CAST(X'41011F7F0042' AS TEXT), "
         "price = CAST(X'0D0A0922' AS TEXT) WHERE edras = '1-2'"},
        {"a column the file lacks",
         "CREATE TABLE rest AS SELECT _id, edras, nameras, kolvo, price, summa FROM smeta;"
         "DROP TABLE smeta;"
         "ALTER TABLE rest RENAME TO smeta"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        WorkPaths paths(dir.path());
        paths.ensureFolders();
        const QString file = dir.file("Sm/смета.sim");
        {
            Databases module(paths);
            EstimateDocument doc;
            EstimateFile::createNew(module, nullptr, doc, QDate(2024, 1, 15));
            doc.rows
                = {row("", "РАЗДЕЛ 1. ПОЛЫ", "", "", ""), row("1-1", "Стяжка", "10", "120", "1200"),
                   row("1-2", "Грунтовка", "10", "72", "720"),
                   row("", "Итого по разделу 1", "", "", "")};
            ASSERT_TRUE(EstimateFile::save(module, doc, file).succeeded());
        }
        {
            SqliteDatabase db;
            // The database is closed at the end of this block, before the command opens the file.
            db.open(file, LockingMode::Normal);
            // The statements are split on semicolons and run one at a time. The cases with a
            // single statement give a single piece.
            for (const QString &statement : QString::fromUtf8(c.change).split(u';'))
                db.exec(statement);
        }
        EXPECT_EQ(totalsBytes(dir.path(), file), gridDocument(file, paths));
    }
}
