/*
 * Drives every file writer of the program through injected write faults and checks that each
 * failed step is reported while the file being replaced and the folder listing stay as they were.
 * The writers table wraps each writer behind one signature that returns its failure text. The main
 * test faults the create, write, sync, close, permissions and rename steps in turn. The shared
 * counter version makes every write produce different bytes, so an unchanged file proves the old
 * one survived. Other tests check that an export names the cause in Russian, that empty or
 * unreadable templates and word lists are rewritten while edited ones are kept, and that oversized
 * totals become a warning.
 */
#include "FileFaults.h"
#include "core/TestSupport.h"
#include "core/catalogue/FilterHistory.h"
#include "core/common/AmountInWords.h"
#include "core/data/CashEncryption.h"
#include "core/data/Databases.h"
#include "core/data/SqliteDatabase.h"
#include "core/estimate/DocumentNameWorks.h"
#include "core/estimate/EstimateFile.h"
#include "core/estimate/EstimateTotals.h"
#include "core/estimate/UndoJournal.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/ExportExcel.h"
#include "core/output/ExportFixtures.h"
#include "core/output/RateListTemplate.h"
#include "office/DocumentConverter.h"
#include "office/DocxDocument.h"
#include "office/FileWrite.h"
#include "office/TemplateFiller.h"
#include "office/Workbook.h"
#include "office/ZipPackage.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <functional>

using namespace ruvo;
using test::bytes;
using test::FaultScope;
using test::filesIn;
using test::put;

namespace {

// The parts of a workbook file without what records when it was written
// (the core properties; the archive's entry times are not in the parts), so
// that two writes compare equal however far apart they ran.
QMap<QString, QByteArray> workbookParts(const QString &path)
{
    QMap<QString, QByteArray> parts = office::ZipPackage::read(bytes(path), 1 << 26, 1 << 28);
    // The core properties hold the write time, so they are dropped; otherwise two otherwise
    // identical workbooks written at different moments would compare unequal.
    parts.remove(QStringLiteral("docProps/core.xml"));
    return parts;
}

// Builds the smallest word-processing package: content types, a root relationship to
// word/document.xml, and one paragraph holding text. The text is inserted as UTF-8 without
// escaping, so callers here pass plain words only.
QByteArray minimalDocx(const QString &text)
{
    const QByteArray types = R"(<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)";
    const QByteArray rels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)";
    const QByteArray document = R"(<?xml version="1.0" encoding="UTF-8"?>
<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>)"
        + text.toUtf8() + "</w:t></w:r></w:p></w:body></w:document>";
    return office::ZipPackage::write({{QStringLiteral("[Content_Types].xml"), types},
                                      {QStringLiteral("_rels/.rels"), rels},
                                      {QStringLiteral("word/document.xml"), document}});
}

// Runs `f` and gives the failure it reported, empty when it reported none.
QString failureOf(const std::function<QString()> &f)
{
    // Only Error is caught. An Error with an empty message becomes a placeholder, so a thrown
    // failure can never read as success; any other exception propagates.
    try {
        return f();
    } catch (const Error &e) {
        return e.message().isEmpty() ? QStringLiteral("<error without a message>") : e.message();
    }
}

// A writer of the program. `write` writes a new version of the file at
// `path` and returns the failure it reports (empty when none).
struct Writer
{
    const char *what;
    // Writers that need a source file create it in dir on their first, unfaulted write, so it is
    // already in the listing that each faulted write is compared against.
    std::function<QString(const QString &path, const test::TempFolder &dir)> write;
    // The steps it takes through the helper; a database copy is the engine's
    // own, checked write, so only its permissions and rename are ours.
    bool wholeFile = true;
};

// Bumped by every write so each new version differs in content; without it a faulted write that
// still replaced the file would look the same as one that kept the old file.
int version = 0;

const Writer writers[] = {
    {"workbook",
     [](const QString &path, const test::TempFolder &) {
         return failureOf([&] {
             office::Workbook book;
             book.addSheet(QStringLiteral("Смета"))
                 ->setText(1, 1, QStringLiteral("Смета %1").arg(++version));
             book.save(path);
             return QString();
         });
     }},
    {"contract",
     [](const QString &path, const test::TempFolder &) {
         return failureOf([&] {
             office::DocxDocument doc;
             doc.loadData(minimalDocx(QStringLiteral("Договор %1").arg(++version)));
             doc.save(path);
             return QString();
         });
     }},
    {"text template",
     [](const QString &path, const test::TempFolder &dir) {
         return failureOf([&] {
             const QString source = dir.file(QStringLiteral("шаблон.txt"));
             put(source, QStringLiteral("Договор [номер]").toUtf8());
             office::TemplateFiller::fill(
                 source, path, {{QStringLiteral("[номер]"), QString::number(++version)}});
             return QString();
         });
     }},
    {"word list",
     [](const QString &path, const test::TempFolder &) {
         return failureOf([&] {
             // The odd or even counter alternates the currency, so two successive word lists
             // differ.
             AmountInWords::writeWordListFile(
                 ++version % 2 ? AmountInWords::Ruble : AmountInWords::Dollar, path);
             return QString();
         });
     }},
    {"name list",
     [](const QString &path, const test::TempFolder &) {
         QString error;
         // A false result with no text is given a placeholder, so it still counts as a reported
         // failure.
         if (!DocumentNameWorks::save(path, {QStringLiteral("Ремонт %1").arg(++version)}, &error))
             return error.isEmpty() ? QStringLiteral("<false without a message>") : error;
         return QString();
     }},
    {"filter history",
     [](const QString &path, const test::TempFolder &) {
         // FilterHistory reports only a bool, so a fixed marker stands for its failure.
         return FilterHistory::save(path, {QStringLiteral("плитка %1").arg(++version)})
             ? QString()
             : QStringLiteral("<false>");
     }},
    {"pdf copy",
     [](const QString &path, const test::TempFolder &dir) {
         return failureOf([&] {
             // The converted file is written with the test helper, and only the copy onto path
             // goes through the program's atomic copy.
             const QString produced = dir.file(QStringLiteral("converted.pdf"));
             put(produced, "%PDF-1.4 " + QByteArray::number(++version));
             copyFileAtomically(produced, path);
             return QString();
         });
     }},
    {"estimate file",
     [](const QString &path, const test::TempFolder &dir) {
         // The work folder is made inside dir on the first call and reused later; mkpath and
         // ensureFolders leave an existing folder as it is.
         WorkPaths paths(dir.file(QStringLiteral("work")));
         QDir().mkpath(paths.root());
         paths.ensureFolders();
         Databases module(paths);
         EstimateDocument doc;
         // The new estimate is given a fixed date, so only the row text changes between saves.
         EstimateFile::createNew(module, nullptr, doc, QDate(2026, 3, 5));
         EstimateRow row;
         row.cell(colNameRabDoc) = QStringLiteral("Укладка плитки %1").arg(++version);
         doc.rows = {row};
         const Outcome r = EstimateFile::save(module, doc, path);
         return r.succeeded() ? QString() : r.message();
     },
     false},
    {"cash book encryption",
     [](const QString &path, const test::TempFolder &) {
         return failureOf([&] {
             // The first call, with no file or an empty one, creates a plain database with one
             // row; every later call toggles encryption, so each write changes the bytes.
             if (!QFileInfo::exists(path) || QFileInfo(path).size() == 0) {
                 QFile::remove(path);
                 SqliteDatabase db;
                 db.open(path);
                 db.exec(QStringLiteral("CREATE TABLE cash (_id INTEGER PRIMARY KEY, note TEXT)"));
                 db.exec(QStringLiteral("INSERT INTO cash (note) VALUES ('Аванс')"));
                 return QString();
             }
             CashEncryption crypt(QStringLiteral("пароль-кассы"));
             crypt.setFile(path);
             // A plain file is encrypted and an encrypted one is decrypted, giving the
             // alternation.
             if (crypt.check() == CashEncryption::kNotEncrypted)
                 crypt.encrypt();
             else
                 crypt.removePassword();
             return QString();
         });
     }},
    {"cash book copy",
     [](const QString &path, const test::TempFolder &dir) {
         return failureOf([&] {
             // Each call adds one row to a live database beside the target, and the inner scope
             // closes it before the encrypted copy is written, so every copy has new content.
             const QString live = dir.file(QStringLiteral("cashbase.db"));
             {
                 SqliteDatabase db;
                 db.open(live);
                 db.exec(QStringLiteral(
                     "CREATE TABLE IF NOT EXISTS cash (_id INTEGER PRIMARY KEY, note TEXT)"));
                 db.exec(QStringLiteral("INSERT INTO cash (note) VALUES (?)"),
                         {QStringLiteral("Аванс %1").arg(++version)});
             }
             CashEncryption crypt(QStringLiteral("пароль-кассы"));
             crypt.setFile(live);
             crypt.writeEncryptedCopy(path);
             return QString();
         });
     }},
};

} // namespace

// Whatever step of a write fails, each writer of the program reports it and
// the file it was replacing is the one that was there.
TEST(WriteFaults, EveryWriterReportsAFailedStepAndKeepsTheOldFile)
{
    // Each fault names the step, the errno it fails with and a third number, 0 or 5 here, that
    // separates failing at the first byte from failing mid-way.
    const struct
    {
        const char *what;
        WriteFault fault;
    } steps[] = {
        {"temporary file", {WriteStep::Create, ENOSPC, 0}},
        {"first byte", {WriteStep::Write, ENOSPC, 0}},
        {"mid-way", {WriteStep::Write, ENOSPC, 5}},
        {"sync", {WriteStep::Sync, EIO, 0}},
        {"close", {WriteStep::Close, EDQUOT, 0}},
        {"permissions", {WriteStep::Permissions, EPERM, 0}},
        {"rename", {WriteStep::Rename, EACCES, 0}},
    };
    for (const Writer &w : writers) {
        // A fresh folder per writer keeps one writer's leftovers out of another's listing.
        test::TempFolder dir;
        const QString target = dir.file(QStringLiteral("файл"));
        const QString first = w.write(target, dir);
        // The first write must succeed; it gives the old file that each faulted write then has to
        // leave in place.
        ASSERT_EQ(first, QString()) << w.what;
        for (const auto &s : steps) {
            // A writer with wholeFile false is faulted only at permissions and rename, as the
            // database engine performs the other steps itself.
            if (!w.wholeFile && s.fault.step != WriteStep::Permissions
                && s.fault.step != WriteStep::Rename)
                continue;
            SCOPED_TRACE(std::string(w.what) + " at " + s.what);
            // The bytes and listing taken here must match after the faulted write: the target
            // unchanged and no temporary file left.
            const QByteArray before = bytes(target);
            const QStringList files = filesIn(dir.path());
            QString failure;
            {
                // The fault lives only in this scope, so the checks below read the files without
                // it.
                FaultScope fault(s.fault);
                failure = w.write(target, dir);
            }
            EXPECT_FALSE(failure.isEmpty()) << "the failure went unreported";
            EXPECT_EQ(bytes(target), before);
            EXPECT_EQ(filesIn(dir.path()), files);
        }
        // And with the disk mended the next write goes through.
        EXPECT_EQ(w.write(target, dir), QString()) << w.what;
    }
}

// An export whose file cannot be written says why, as the user can act on it.
TEST(WriteFaults, ExportNamesTheCause)
{
    // The templates are written first so the export gets as far as creating its output file, where
    // the fault is injected.
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    DocumentTemplates::writeMissingTemplates(paths.sh());
    const QString out = dir.file(QStringLiteral("Sm/смета.xlsx"));
    const struct
    {
        int error;
        const char *cause;
    } cases[] = {
        {EACCES, "нет прав на запись"},
        {ENOSPC, "на диске нет места"},
        {ENOENT, "папка не существует"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cause);
        ExportResult r;
        {
            FaultScope fault({WriteStep::Create, c.error, 0});
            r = ExportExcel::run(test::sampleDocument(), {paths.sh(), paths.sm(), QString(), out});
        }
        EXPECT_FALSE(r.ok());
        // The message quotes the output path in guillemets and then the cause matching each errno:
        // EACCES as no write permission, ENOSPC as no disk space, ENOENT as a missing folder.
        EXPECT_EQ(r.message,
                  QStringLiteral("Не удалось записать файл «%1»: %2")
                      .arg(out, QString::fromUtf8(c.cause)));
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}

// A template or word list that a full disk left empty, or that cannot be
// read, is written anew at start; one the user edited is kept, and so is a
// note emptied on purpose.
TEST(WriteFaults, EmptyOrUnreadableTemplatesAndWordListsAreWrittenAnew)
{
    // Templates and word lists start freshly written; the estimate's parts and the rouble list's
    // bytes are kept to compare with what the repair produces.
    test::TempFolder dir;
    const QString sh = dir.file(QStringLiteral("Sh"));
    DocumentTemplates::writeMissingTemplates(sh);
    AmountInWords::writeMissingWordListFiles(sh);
    const QString estimate = sh + u'/' + DocumentTemplates::fileName(DocumentTemplates::Kind::Own);
    const QString offer = sh + u'/' + DocumentTemplates::fileName(DocumentTemplates::Kind::Offer);
    const QString local = sh + u'/' + DocumentTemplates::fileName(DocumentTemplates::Kind::Local);
    const QString rates = sh + u'/' + RateListTemplate::fileName();
    const QString rouble = sh + u'/' + AmountInWords::currencyFileName(AmountInWords::Ruble);
    const QString dollar = sh + u'/' + AmountInWords::currencyFileName(AmountInWords::Dollar);
    const QString note = sh + QStringLiteral("/prim.txt");
    const QMap<QString, QByteArray> goodEstimate = workbookParts(estimate);
    const QByteArray goodRouble = bytes(rouble);

    // Damage set up: the estimate template, the rouble list and the note are emptied, the rate
    // list and dollar list become dangling links, and the offer template is overwritten with user
    // text.
    put(estimate, QByteArray());
    put(rouble, QByteArray());
    put(note, QByteArray());
    // Unreadable: a dangling link stands for a file that cannot be opened,
    // as a mode does not stop every user.
    QFile::remove(rates);
    ASSERT_TRUE(QFile::link(sh + QStringLiteral("/нет.xlsx"), rates));
    QFile::remove(dollar);
    ASSERT_TRUE(QFile::link(sh + QStringLiteral("/нет.lng"), dollar));
    put(offer, "edited by the user");

    // Still a full disk: the broken files stay as they are, and it is said.
    {
        // With writes still failing after 10 bytes, the template writer reports nothing written
        // and names the lack of space, and the word list writer throws.
        FaultScope fault({WriteStep::Write, ENOSPC, 10});
        QString error;
        EXPECT_EQ(DocumentTemplates::writeMissingTemplates(sh, &error), QStringList());
        EXPECT_TRUE(error.contains(QStringLiteral("на диске нет места"))) << error.toStdString();
        EXPECT_THROW(AmountInWords::writeMissingWordListFiles(sh), Error);
    }
    EXPECT_EQ(bytes(estimate), QByteArray());
    EXPECT_EQ(bytes(rouble), QByteArray());
    // The failed repair leaves no temporary file with ".tmp" in its name.
    EXPECT_EQ(filesIn(sh).filter(QStringLiteral(".tmp")), QStringList());

    QString error;
    // Once the disk works, exactly the emptied estimate and the unreadable rate list are
    // rewritten, in that order; the edited offer, the untouched local template and the emptied
    // note are not in the list.
    const QStringList written = DocumentTemplates::writeMissingTemplates(sh, &error);
    EXPECT_EQ(error, QString());
    EXPECT_EQ(written,
              QStringList({DocumentTemplates::fileName(DocumentTemplates::Kind::Own),
                           RateListTemplate::fileName()}));
    AmountInWords::writeMissingWordListFiles(sh);

    // The rewritten estimate equals the original template, both formerly unreadable files load
    // again, the rouble list is byte for byte the original, and the edited offer and empty note
    // stay as the user left them.
    EXPECT_EQ(workbookParts(estimate), goodEstimate);
    office::Workbook book;
    EXPECT_NO_THROW(book.load(rates));
    EXPECT_EQ(bytes(rouble), goodRouble);
    AmountInWords words;
    EXPECT_NO_THROW(words.loadFromFile(dollar));
    EXPECT_EQ(bytes(offer), QByteArray("edited by the user"));
    EXPECT_EQ(bytes(note), QByteArray());
    EXPECT_TRUE(QFileInfo(local).size() > 0);
}

// Totals beyond what a number holds are an error, not a figure spelled as
// zero.
TEST(WriteFaults, TotalTooLargeIsSaidSo)
{
    TotalsInput in;
    // With oversized rows the totals report tooLarge and give the warning in place of the amount
    // in words; the "оль" check rules out a figure spelled as zero.
    const TotalsResult t = EstimateTotals::computeTotals(test::hugeRows(), in);
    EXPECT_TRUE(t.tooLarge());
    EXPECT_EQ(t.warning, QStringLiteral("Сметная стоимость слишком велика"));
    EXPECT_EQ(t.words, t.warning);
    EXPECT_FALSE(t.words.contains(QStringLiteral("оль")));

    // Ordinary rows stay within range.
    EXPECT_FALSE(EstimateTotals::computeTotals(test::sampleRows(), in).tooLarge());
}
