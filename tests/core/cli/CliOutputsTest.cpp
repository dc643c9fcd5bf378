/*
 * Checks two kinds of refusal by the command-line tool. First, an --out or --pdf path that names
 * an input, a template, a working-folder database, the settings file, or a link to one is rejected
 * with code 1 before anything is written. Second, while an InstanceLock on the working folder is
 * held, every writing command is refused with the holder's program name and pid, and reading
 * commands still succeed. The CliOutputs fixture builds a fresh working folder per test with
 * "init", an estimate, a cash row, and copies of a contract template and a workbook outside Sh.
 * snapshot compares the whole tree before and after.
 */
#include "FileFaults.h"
#include "core/CliSupport.h"
#include "core/TestSupport.h"
#include "core/app/InstanceLock.h"
#include "core/data/Databases.h"
#include "core/estimate/EstimateFile.h"
#include "core/output/ExportFixtures.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// Turns a UTF-8 literal into a QString; the arguments and paths here are Cyrillic.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Every file below `folder` with its size, time of change and content: what
// a refused command leaves as it was.
QStringList snapshot(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        // Besides path, size and time of change, only the first 64 base64 characters are kept,
        // which covers the first 48 bytes of content.
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(f.filePath())
                   .arg(f.size())
                   .arg(f.lastModified().toMSecsSinceEpoch())
                   .arg(QString::fromLatin1(bytes(f.filePath()).toBase64().left(64)));
    }
    // Sorting makes the list independent of the order the iterator walks the tree, so two
    // snapshots compare by their entries alone.
    out.sort();
    return out;
}

// A working folder after "init" with an estimate in Sm, a contract template
// and a workbook of the user's own, and a cash book entry.
class CliOutputs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every later step needs the folders, databases and stored contract template that "init"
        // creates.
        ASSERT_EQ(run({u("init")}).code, 0);
        ASSERT_TRUE(QFileInfo::exists(paths.file(u("Sh/ДОГОВОР НА РЕМОНТ.docx"))));
        Databases module(paths);
        EstimateDocument doc;
        EstimateFile::createNew(module, nullptr, doc, QDate(2024, 3, 5));
        doc.rows = sampleRows();
        doc.params.customer = u("Иванов");
        doc.params.object = u("Дача");
        // The estimate's customer "Иванов" and object "Дача" are the same pair that the cash row
        // below and the cash-report commands use.
        ASSERT_TRUE(EstimateFile::save(module, doc, estimate).succeeded());
        module.cashBook().db().exec(u("INSERT INTO cash (date, incoming, customer, object, "
                                      "date_compare) VALUES ('01.02.2024', '100', 'Иванов', "
                                      "'Дача', '20240201')"));
        // Closed before the copies and before any command runs, so no connection from this process
        // stays open during the tests.
        module.closeAll();
        // A template outside Sh, passed with --template, so one case can aim the output at a
        // template other than the stored one.
        ASSERT_TRUE(QFile::copy(paths.file(u("Sh/ДОГОВОР НА РЕМОНТ.docx")), contractTemplate));
        const QStringList sheets = QDir(paths.sh()).entryList({u("*.xlsx")});
        ASSERT_FALSE(sheets.isEmpty());
        // The first .xlsx that init placed in Sh becomes the user's own workbook for sheet-recalc;
        // the assertion above stops the test if there is none.
        ASSERT_TRUE(QFile::copy(paths.file(u("Sh/") + sheets.first()), workbook));
    }

    // Every call runs against this fixture's working folder.
    CliRun run(const QStringList &args)
    {
        return runCli(QStringList {u("--workdir"), dir.path()} + args);
    }

    TempFolder dir;
    // Built from dir, which is declared first; this order matters because paths and the file names
    // below read dir.path() while the fixture is constructed.
    WorkPaths paths {dir.path()};
    QString estimate = dir.file(u("Sm/смета.sim"));
    QString contractTemplate = dir.file(u("мой договор.docx"));
    QString workbook = dir.file(u("книга.xlsx"));
};

// An output named after an input, a template or a file the working folder
// lives on is refused before anything is written.
TEST_F(CliOutputs, AnOutputOverAnInputOrTheWorkingFolderIsRefused)
{
    // An .xlsx-named symbolic link to the material lists database; the last case writes through it
    // and expects the database itself to stay unchanged.
    ASSERT_TRUE(QFile::link(paths.materialListsDb(), dir.file(u("ссылка.xlsx"))));
    const QString sheet = dir.file(u("лист.xlsx"));
    const QString report = dir.file(u("отчёт.xlsx"));
    const QString storedTemplate = paths.file(u("Sh/ДОГОВОР НА РЕМОНТ.docx"));
    const QStringList cashReport {u("cash-report"), u("--customer"), u("Иванов"), u("--object"),
                                  u("Дача")};
    const struct
    {
        const char *what;
        QStringList args;
        QString kept;
    } cases[] = {
        {"invoice over the estimate", {u("invoice"), estimate, u("--out"), estimate}, estimate},
        {"invoice's pdf over the people",
         {u("invoice"), estimate, u("--out"), sheet, u("--pdf"), paths.partiesDb()},
         paths.partiesDb()},
        {"contract over the estimate", {u("contract"), estimate, u("--out"), estimate}, estimate},
        {"contract over its template",
         {u("contract"), estimate, u("--template"), contractTemplate, u("--out"), contractTemplate},
         contractTemplate},
        {"contract over the stored template",
         {u("contract"), estimate, u("--out"), storedTemplate},
         storedTemplate},
        {"cash report over the cash book", cashReport + QStringList {u("--out"), paths.cashDb()},
         paths.cashDb()},
        {"cash report's pdf over the settings",
         cashReport + QStringList {u("--out"), report, u("--pdf"), paths.iniFile()},
         paths.iniFile()},
        {"export's pdf over the catalogue",
         {u("export"), estimate, u("--out"), sheet, u("--pdf"), paths.catalogueDb()},
         paths.catalogueDb()},
        {"export over the working copy",
         {u("export"), estimate, u("--out"), paths.estimateDb()},
         paths.estimateDb()},
        {"sheet-recalc over its input",
         {u("sheet-recalc"), workbook, u("--out"), workbook},
         workbook},
        {"sheet-recalc through a link to the lists",
         {u("sheet-recalc"), workbook, u("--out"), dir.file(u("ссылка.xlsx"))},
         paths.materialListsDb()},
    };
    // For each case the command must exit with 1, give the "choose another file" message and leave
    // the named file byte-for-byte unchanged. Neither `sheet` nor `report` may exist: they are the
    // main outputs of the pdf cases, so their absence shows the refusal comes before the first
    // file is written.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray kept = bytes(c.kept);
        const CliRun r = run(c.args);
        EXPECT_EQ(r.code, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(u("Укажите другой файл"))) << r.err.toStdString();
        EXPECT_EQ(bytes(c.kept), kept);
        EXPECT_FALSE(QFileInfo::exists(sheet));
        EXPECT_FALSE(QFileInfo::exists(report));
    }
}

// While the window holds the working folder every command that writes into
// it is refused, naming the program that holds it, and changes nothing;
// commands that only read still answer.
TEST_F(CliOutputs, EveryWriterWaitsForTheWindowAndReadersGoOn)
{
    const QString materials = dir.file(u("материалы.csv"));
    put(materials, "Материал;Ед.;;Цена\nСмеси\nКлей;мешок;;420\n");
    // This process takes the lock the window would hold, so the pid and program name expected in
    // each refusal are this test's own.
    InstanceLock window(paths);
    ASSERT_TRUE(window.tryLock());
    // Taken after locking, so any file the lock creates is already part of the baseline.
    const QStringList before = snapshot(dir.path());
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString program = QCoreApplication::applicationName();
    ASSERT_FALSE(program.isEmpty());

    // Each of these must fail with code 1, name the holder as «program», process pid, and leave
    // every file's size, time and leading content as in the baseline.
    const QList<QStringList> writers {
        {u("init")},
        {u("export"), estimate, u("--out"), dir.file(u("смета.xlsx"))},
        {u("import"), u(RUVO_TEST_DATA_DIR "/catalogue/lo-rates.xls"), u("--into"), u("rates")},
        {u("import"), materials, u("--into"), u("materials"), u("--list"), u("2")},
        {u("invoice"), estimate, u("--out"), dir.file(u("счёт.xlsx"))},
        {u("contract"), estimate, u("--out"), dir.file(u("договор.docx"))},
        {u("cash")},
        {u("cash-report"), u("--customer"), u("Иванов"), u("--object"), u("Дача"), u("--out"),
         dir.file(u("отчёт.xlsx"))},
    };
    for (const QStringList &args : writers) {
        SCOPED_TRACE(args.first().toStdString());
        const CliRun r = run(args);
        // Standard output is shown on failure, to reveal what a command did despite the lock.
        EXPECT_EQ(r.code, 1) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(u("уже запущена"))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(u("программа «") + program + u("», процесс ") + pid))
            << r.err.toStdString();
        EXPECT_EQ(snapshot(dir.path()), before);
    }

    // These must exit with 0 under the same lock. sheet-recalc is among them although its --out
    // lies inside the folder, so its output is removed before the final comparison.
    const QList<QStringList> readers {
        {u("rates")},
        {u("materials")},
        {u("stock")},
        {u("parties")},
        {u("totals"), estimate},
        {u("rooms"), estimate},
        {u("words"), u("5")},
        {u("sheet-recalc"), workbook, u("--out"), dir.file(u("пересчёт.xlsx"))},
    };
    for (const QStringList &args : readers) {
        SCOPED_TRACE(args.first().toStdString());
        const CliRun r = run(args);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
    }
    QFile::remove(dir.file(u("пересчёт.xlsx")));
    // The final snapshot shows the reading commands also left every other file as it was.
    EXPECT_EQ(snapshot(dir.path()), before);
}

} // namespace
