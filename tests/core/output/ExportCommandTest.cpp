/*
 * Runs the command-line program through runCli on a temporary work folder, against an estimate
 * saved by writeEstimate. The export subcommand must print JSON with the xlsx path, the title and
 * the total, and that total must match the separate totals subcommand and the ВСЕГО row of the
 * written sheet. With the office tools present, the PDF text is read back through pdftotext, and a
 * warm run with several files must leave no office process behind. Failures must map to exit codes
 * 1 and 2.
 */
#include "core/CliSupport.h"
#include "core/TestSupport.h"
#include "core/coefficients/CoefficientSet.h"
#include "core/data/Databases.h"
#include "core/estimate/EstimateFile.h"
#include "core/output/ExportFixtures.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"
#include "office/DocumentConverter.h"
#include "office/Workbook.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// A saved estimate with the default coefficients, VAT included, materials
// and an advance.
QString writeEstimate(const TempFolder &dir)
{
    // The folder tree is set up before Databases opens it and before the estimate is saved under
    // Sm.
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    const QString file = dir.file(QStringLiteral("Sm/смета.sim"));
    {
        // The databases live only inside this block, so they are destroyed before the path is
        // returned and before any test starts the program on the file.
        Databases module(paths);
        EstimateDocument doc;
        // The fixed date, together with number "4", gives the title "СМЕТА № 4  от  15.01.2024"
        // that the export tests expect.
        EstimateFile::createNew(module, nullptr, doc, QDate(2024, 1, 15));
        SqliteDatabase &db = module.estimate().db();
        CoefficientSet::restoreDefault(db);
        CoefficientSet::setChecked(db, "CheckBox8", true); // VAT included
        // The material's price has a comma decimal, 450,5, so the totals carry a fractional
        // materials part.
        db.exec(QStringLiteral("INSERT INTO materials (namemat, edizm, kolvo, price) VALUES "
                               "('Гипс', 'меш', '3', '450,5')"));
        doc.rows = sampleRows();
        doc.params.number = QStringLiteral("4");
        doc.params.advance = 1000;
        EXPECT_TRUE(EstimateFile::save(module, doc, file).succeeded());
    }
    return file;
}

TEST(ExportCommand, ExportsTheFileAsTheWindowDoes)
{
    TempFolder dir;
    const QString file = writeEstimate(dir);
    const QString out = dir.file(QStringLiteral("out/смета.xlsx"));
    // The output goes to a subfolder "out" that the test does not create first.
    const CliRun r = runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("export"),
                             file, QStringLiteral("--out"), out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.json().value(u"xlsx").toString(), out);
    EXPECT_EQ(r.json().value(u"title").toString(), QStringLiteral("СМЕТА № 4  от  15.01.2024"));

    // The totals subcommand computes the grand total on its own; the export's JSON total and the
    // sheet's ВСЕГО cell are both compared with it in kopecks.
    const CliRun t
        = runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("totals"), file});
    ASSERT_EQ(t.code, 0) << t.err.toStdString();
    const double total = t.json().value(u"total").toDouble();
    EXPECT_EQ(kopecks(r.json().value(u"total").toDouble()), kopecks(total));

    office::Workbook book;
    book.load(out);
    const office::Worksheet &s = *book.sheet(0);
    // Stops at the first row whose column 2 reads ВСЕГО, because grand becomes nonzero. If no row
    // matches, grand stays 0 and the ASSERT_GT below fails.
    int grand = 0;
    for (int row = 1; row <= s.lastRow() && grand == 0; ++row)
        grand = s.text(row, 2) == u"ВСЕГО" ? row : 0;
    ASSERT_GT(grand, 0);
    EXPECT_EQ(kopecks(s.value(grand, 9).toDouble()), kopecks(total));
    // The templates were written on the way, as at a first start.
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("Sh/Шаблон Смета.xlsx"))));
}

TEST(ExportCommand, PdfBesideTheSheet)
{
    // Both the office suite and pdftotext are needed for this test.
    RUVO_REQUIRE_TOOL(Tool::LibreOffice);
    RUVO_REQUIRE_TOOL(Tool::Pdftotext);
    TempFolder dir;
    const QString file = writeEstimate(dir);
    const QString out = dir.file(QStringLiteral("out/смета.xlsx"));
    const QString pdf = dir.file(QStringLiteral("out/смета.pdf"));
    const CliRun p = runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("export"),
                             file, QStringLiteral("--out"), out, QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(p.code, 0) << p.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(out));
    QProcess text;
    // "-layout" keeps the page layout, and "-" sends the text to standard output, which is read
    // once the process ends (waiting up to 60 seconds).
    text.start(toolPath(Tool::Pdftotext), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    QString shown = QString::fromUtf8(text.readAllStandardOutput());
    // No-break and narrow no-break spaces become plain spaces so that plain-space substrings can
    // match the extracted text.
    shown.replace(QChar(0xA0), u' ').replace(QChar(0x202F), u' ');
    EXPECT_TRUE(shown.contains(QStringLiteral("№ 4 от 15.01.2024"))) << shown.toStdString();
    // The grand total as the program computes it, as Russian documents write it.
    const CliRun t
        = runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("totals"), file});
    ASSERT_EQ(t.code, 0) << t.err.toStdString();
    // The Russian locale writes a value such as 12345.6 as "12 345,60" with a no-break group
    // separator, which is replaced by a plain space to match the cleaned PDF text.
    const QString total = QLocale(QLocale::Russian)
                              .toString(t.json().value(u"total").toDouble(), 'f', 2)
                              .replace(QChar(0xA0), u' ');
    EXPECT_TRUE(shown.contains(QStringLiteral("ВСЕГО"))) << shown.toStdString();
    // The total must appear at least twice in the PDF text, not just once.
    EXPECT_GE(shown.count(total), 2) << total.toStdString() << "\n" << shown.toStdString();
}

// The processes whose command line names `text`.
QStringList processesNaming(const QString &text)
{
    QStringList found;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (pid.toLongLong() > 0 && cmd.open(QIODevice::ReadOnly)
            && cmd.readAll().contains(text.toUtf8()))
            found << pid;
    }
    return found;
}

// Several estimates in one run, their PDFs from one office that is gone
// when the program has ended.
TEST(ExportCommand, SeveralFilesWithTheirPdfsInOneWarmRun)
{
    RUVO_REQUIRE_TOOL(Tool::LibreOffice);
    RUVO_REQUIRE_TOOL(Tool::Pdftotext);
    TempFolder dir;
    const QString file = writeEstimate(dir);
    {
        // The sheets go to the office only when the user asks for that road.
        IniFile ini(WorkPaths(dir.path()).iniFile());
        // The ini file goes out of scope before the program runs, and the program reads this
        // setting from it.
        settings::pdfThroughOffice.write(ini, true);
    }
    // "--warm" is followed by several file / --out / --pdf groups, all exported in one invocation.
    QStringList args {QStringLiteral("--workdir"), dir.path(), QStringLiteral("export"),
                      QStringLiteral("--warm")};
    for (const char *name : {"a", "b"}) {
        // Sheets of one name in two folders: each PDF still comes from its own sheet.
        QDir().mkpath(dir.file(QStringLiteral("out/%1").arg(QLatin1String(name))));
        args << file << QStringLiteral("--out")
             << dir.file(QStringLiteral("out/%1/смета.xlsx").arg(QLatin1String(name)))
             << QStringLiteral("--pdf")
             << dir.file(QStringLiteral("out/%1/смета.pdf").arg(QLatin1String(name)));
    }
    const CliRun r = runCli(args);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The program prints one non-empty output line per exported file, so two files give two lines.
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    for (const char *name : {"a", "b"}) {
        const QString pdf = dir.file(QStringLiteral("out/%1/смета.pdf").arg(QLatin1String(name)));
        EXPECT_TRUE(r.out.contains(pdf)) << r.out.toStdString();
        QProcess text;
        text.start(toolPath(Tool::Pdftotext),
                   {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(60000));
        QString shown = QString::fromUtf8(text.readAllStandardOutput());
        shown.replace(QChar(0xA0), u' ');
        EXPECT_TRUE(shown.contains(QStringLiteral("№ 4 от 15.01.2024")))
            << name << shown.toStdString();
    }
    // Any process still running whose command line names the temporary folder means an office
    // process outlived the run.
    EXPECT_EQ(processesNaming(dir.path()), QStringList()) << "an office outlived the program";
}

TEST(ExportCommand, FailuresAreReportedInRussian)
{
    TempFolder dir;
    // A source file that does not exist gives exit code 1 and a message on stderr, and no xlsx is
    // created.
    const CliRun missing = runCli({QStringLiteral("--workdir"), dir.path(),
                                   QStringLiteral("export"), dir.file(QStringLiteral("нет.sim")),
                                   QStringLiteral("--out"), dir.file(QStringLiteral("x.xlsx"))});
    EXPECT_EQ(missing.code, 1);
    EXPECT_FALSE(missing.err.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("x.xlsx"))));
    // Export without "--out" is a usage error and gives exit code 2.
    const CliRun usage = runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("export"),
                                 dir.file(QStringLiteral("a.sim"))});
    EXPECT_EQ(usage.code, 2);
}

} // namespace
