/*
 * Exercises EstimateSession the way the program does: a working folder is created and started, a
 * new document is made, and positions are typed into the grid's last row before the session
 * recalculates and is marked modified. The tests follow that document through save, save-as, open
 * and the close question. They check that failed opens and saves leave it unchanged and that its
 * currency and word list come from the file. They also check that a document read row by row from
 * its file gives the grid's totals, and how the next document number is proposed. Session owns the
 * folder, the databases and the session, so each test starts fresh.
 */
#include "core/app/EstimateSession.h"
#include "core/TestSupport.h"
#include "core/app/AppSettings.h"
#include "core/app/Startup.h"
#include "core/coefficients/CoefficientSet.h"
#include "core/data/Databases.h"
#include "core/data/SqliteDatabase.h"
#include "core/estimate/EstimateTestRows.h"
#include "core/parties/DocumentNumbers.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

using namespace ruvo;

namespace {

// A session on a started working folder, as the program has it.
struct Session
{
    // Declared first because members are built in declaration order: paths reads the folder,
    // databases reads paths, and all are destroyed in reverse, the session first.
    test::TempFolder dir;
    WorkPaths paths {dir.path()};
    Databases databases {paths};
    std::unique_ptr<EstimateSession> session;

    // Folders must exist before Startup runs on the databases, and the session is made only after
    // that, with a first document on a fixed date.
    Session()
    {
        paths.ensureFolders();
        Startup::run(databases);
        session = std::make_unique<EstimateSession>(&databases);
        EXPECT_TRUE(session->newDocument(DocumentParams(), QDate(2024, 3, 5)).succeeded());
    }
    // A position typed into the last row, as the window's editor writes it.
    void type(const QString &name, const QString &qty, const QString &price)
    {
        // A new document starts with one empty row, so the first call fills it and a row is
        // appended only when the last one already has a name: two calls give two rows.
        EstimateGrid &g = session->grid();
        if (!g.row(g.rowCount() - 1).name().isEmpty())
            g.appendRow();
        const int row = g.rowCount() - 1;
        g.editCell(row, colNameRabDoc, name);
        g.editCell(row, colKolvoDoc, qty);
        g.editCell(row, colPriceDoc, price);
        // recalculate refreshes the totals the tests read; setModified(true) is what the first
        // test records as the first modifiedChanged value.
        session->recalculate();
        session->setModified(true);
    }
    // Estimate files go into the working folder's Sm subfolder.
    QString file(const QString &name) const { return paths.file(QStringLiteral("Sm/") + name); }
};

TEST(EstimateSession, NewEditSaveAsOpenEditCloseQuestion)
{
    Session s;
    EstimateSession &e = *s.session;
    QList<bool> modified;
    QStringList path;
    int replaced = 0;
    // The first new document was made in the constructor, before these connections, so it is not
    // counted.
    QObject::connect(&e, &EstimateSession::modifiedChanged, [&](bool m) { modified << m; });
    QObject::connect(&e, &EstimateSession::pathChanged, [&](const QString &p) { path << p; });
    QObject::connect(&e, &EstimateSession::documentReplaced, [&] { ++replaced; });

    EXPECT_FALSE(e.isModified());
    EXPECT_FALSE(e.hasFile());
    EXPECT_EQ(e.title(), QStringLiteral("Новый документ"));
    ASSERT_EQ(e.grid().rowCount(), 1);
    EXPECT_EQ(e.grid().row(0).cell(colNumDoc), QStringLiteral("1"));

    s.type(QStringLiteral("Демонтаж линолеума"), QStringLiteral("10"), QStringLiteral("90"));
    // The quantity uses a decimal comma: 10 × 90 + 2,5 × 40 = 900 + 100, the 1000 checked next.
    s.type(QStringLiteral("Грунтовка стен"), QStringLiteral("2,5"), QStringLiteral("40"));
    EXPECT_TRUE(e.isModified());
    EXPECT_EQ(e.totals().worksSum, 1000.0);
    DocumentParams p = e.params();
    p.nameOfWorks = QStringLiteral("Ремонт кухни");
    e.setParams(p);

    // "Сохранить как": the suffix is added, the document is clean and named.
    const Outcome saved = e.saveAs(s.file(QStringLiteral("кухня")));
    ASSERT_TRUE(saved.succeeded()) << saved.message().toStdString();
    // The name was given without a suffix; saveAs appends ".sim", and the title becomes the file
    // name.
    EXPECT_EQ(e.filePath(), s.file(QStringLiteral("кухня.sim")));
    EXPECT_TRUE(QFileInfo::exists(e.filePath()));
    EXPECT_FALSE(e.isModified());
    EXPECT_EQ(e.title(), QStringLiteral("кухня.sim"));
    EXPECT_EQ(path, QStringList {e.filePath()});
    EXPECT_EQ(modified, QList<bool>({true, false})); // set by the edit, cleared by the save

    // A new document, then the file again: what was saved comes back.
    ASSERT_TRUE(e.newDocument(e.params(), QDate(2024, 3, 6)).succeeded());
    // The previous params, works name included, were passed to newDocument, yet the name comes
    // back empty.
    EXPECT_EQ(e.grid().rowCount(), 1);
    EXPECT_TRUE(e.params().nameOfWorks.isEmpty());
    const Outcome opened = e.open(s.file(QStringLiteral("кухня.sim")), DocumentParams());
    ASSERT_EQ(opened.status(), Outcome::Status::Ok) << opened.message().toStdString();
    // Two replacements: the newDocument and the open above.
    EXPECT_EQ(replaced, 2);
    ASSERT_EQ(e.grid().rowCount(), 2);
    // The quantity comes back as the text typed, comma and all.
    EXPECT_EQ(e.grid().row(1).quantity(), QStringLiteral("2,5"));
    EXPECT_EQ(e.params().nameOfWorks, QStringLiteral("Ремонт кухни"));
    EXPECT_EQ(e.totals().worksSum, 1000.0);
    EXPECT_FALSE(e.isModified());

    // Edit, then the close question: a "Yes" saves into the same file.
    e.grid().editCell(0, colKolvoDoc, QStringLiteral("20"));
    // Marked modified explicitly so the close question is asked.
    e.setModified(true);
    QStringList asked;
    // The first callback answers the question, the second saves; a Yes here saves into the file
    // already open.
    const bool mayClose = e.resolveUnsavedChanges(
        [&](const QString &text) {
            asked << text;
            return EstimateSession::SaveAnswer::Yes;
        },
        [&] { return e.save(); });
    EXPECT_TRUE(mayClose);
    EXPECT_EQ(asked, QStringList {QStringLiteral("Сохранить изменения?")});
    EXPECT_FALSE(e.isModified());
    ASSERT_TRUE(e.open(s.file(QStringLiteral("кухня.sim")), DocumentParams()).succeeded());
    EXPECT_EQ(e.grid().row(0).quantity(), QStringLiteral("20"));
    // With the first quantity now 20: 20 × 90 + 100 = 1900, read back from the file.
    EXPECT_EQ(e.totals().worksSum, 1900.0);
}

TEST(EstimateSession, UnsavedChangesQuestion)
{
    using A = EstimateSession::SaveAnswer;
    // One row of the table: whether the document starts modified, the answer given, what the save
    // callback returns and whether it clears the flag, then the expected result and call counts.
    struct Case
    {
        bool modified;
        A answer;
        Outcome save;
        bool cleanAfterSave;
        bool goesOn;
        int questions;
        int saves;
    };
    // Clean documents close without a question; No closes without saving; Cancel stops; Yes closes
    // only if the save's outcome is ok or a warning and the document is clean afterwards.
    const Case cases[] = {
        {false, A::Cancel, Outcome::ok(), true, true, 0, 0}, // clean: nothing asked
        {true, A::No, Outcome::ok(), true, true, 1, 0}, // changes dropped
        {true, A::Cancel, Outcome::ok(), true, false, 1, 0},
        {true, A::Yes, Outcome::ok(), true, true, 1, 1},
        {true, A::Yes, Outcome::warning(QStringLiteral("номер не записан")), true, true, 1, 1},
        {true, A::Yes, Outcome::failed(QStringLiteral("диск полон")), false, false, 1, 1},
        {true, A::Yes, Outcome::cancelled(), false, false, 1, 1}, // file dialog cancelled
        // A save that reports success but leaves changes behind keeps them.
        {true, A::Yes, Outcome::ok(), false, false, 1, 1},
    };
    for (const Case &c : cases) {
        // Built without databases; only the modified flag and the two callbacks take part.
        EstimateSession session(nullptr);
        session.setModified(c.modified);
        int questions = 0;
        int saves = 0;
        const bool goesOn = session.resolveUnsavedChanges(
            [&](const QString &) {
                ++questions;
                return c.answer;
            },
            [&] {
                ++saves;
                if (c.cleanAfterSave)
                    session.setModified(false);
                return c.save;
            });
        // The label is the case's index in the table, found by pointer subtraction.
        const std::string label = std::to_string(&c - cases);
        EXPECT_EQ(goesOn, c.goesOn) << label;
        EXPECT_EQ(questions, c.questions) << label;
        EXPECT_EQ(saves, c.saves) << label;
    }
}

TEST(EstimateSession, FailedOpenAndSaveChangeNothing)
{
    Session s;
    EstimateSession &e = *s.session;
    s.type(QStringLiteral("Штукатурка"), QStringLiteral("3"), QStringLiteral("100"));
    // A file with the suffix but text inside, so the open cannot read it as a database.
    QFile bad(s.file(QStringLiteral("bad.sim")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a database");
    bad.close();

    const Outcome opened = e.open(bad.fileName(), DocumentParams());
    EXPECT_EQ(opened.status(), Outcome::Status::Failed);
    EXPECT_FALSE(opened.message().isEmpty());
    // The target folders do not exist, so the file cannot be written.
    const Outcome saved = e.saveAs(s.dir.file(QStringLiteral("нет/такой/папки.sim")));
    EXPECT_EQ(saved.status(), Outcome::Status::Failed);
    EXPECT_TRUE(saved.message().startsWith(QStringLiteral("Не удалось сохранить файл")))
        << saved.message().toStdString();
    EXPECT_EQ(e.save().status(), Outcome::Status::Failed); // no file yet

    // After the failed open, save-as and save the document is as typed: still modified, no file,
    // one row, 3 × 100 = 300.
    EXPECT_TRUE(e.isModified());
    EXPECT_FALSE(e.hasFile());
    ASSERT_EQ(e.grid().rowCount(), 1);
    EXPECT_EQ(e.grid().row(0).quantity(), QStringLiteral("3"));
    EXPECT_EQ(e.totals().worksSum, 300.0);
}

// The document's currency comes from its file whatever the windows hold,
// and its total is spelled with the word list of that currency in "Sh".
TEST(EstimateSession, CurrencyOfTheFileAndItsWordList)
{
    Session s;
    EstimateSession &e = *s.session;
    QStringList notes;
    QObject::connect(&e, &EstimateSession::wordListNoteChanged,
                     [&](const QString &note) { notes << note; });
    // A fatal ASSERT inside this lambda returns from the lambda only, not from the test.
    auto writeList = [&](const QString &name, const QByteArray &text) {
        QFile file(s.paths.file(QStringLiteral("Sh/") + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // The built-in dollar list with its currency words replaced, so text spelled from the file can
    // be told from the built-in words.
    QStringList dollar = AmountInWords::defaultWordList(AmountInWords::Dollar);
    dollar.replaceInStrings(QStringLiteral("Currency=доллар США;доллара США;долларов США"),
                            QStringLiteral("Currency=бакс;бакса;баксов"));
    writeList(QStringLiteral("Dollar.lng"), dollar.join(QLatin1Char('\n')).toUtf8());

    s.type(QStringLiteral("Стяжка"), QStringLiteral("3"), QStringLiteral("7"));
    // 3 × 7 = 21, spelled in roubles from the default currency's list.
    EXPECT_EQ(e.totals().words, QStringLiteral("Двадцать один рубль, 00 копеек"));
    ASSERT_TRUE(e.saveAs(s.file(QStringLiteral("рубли.sim"))).succeeded());
    // Currency 1 reads Dollar.lng, so the replaced word appears.
    e.setCurrency(1);
    EXPECT_EQ(e.totals().words, QStringLiteral("Двадцать один бакс, 00 центов"));
    // The spelled total is also kept in the document's params, which is what the file stores.
    EXPECT_EQ(e.document().params.amountWords, e.totals().words); // "SummaWord" of the file
    ASSERT_TRUE(e.saveAs(s.file(QStringLiteral("баксы.sim"))).succeeded());
    // The export spells its total with the same list.
    const QString sheet = s.dir.file(QStringLiteral("смета.xlsx"));
    // The export gets the startup settings and the folders, and spells its total with the same
    // list.
    const ExportResult exported
        = e.exportAs(StartupSettings(), {s.paths.sh(), s.paths.sm(), QString(), sheet});
    ASSERT_TRUE(exported.ok()) << exported.message.toStdString();
    EXPECT_EQ(exported.totals.words, QStringLiteral("Двадцать один бакс, 00 центов"));
    // No note is sent while every list read is whole.
    EXPECT_TRUE(notes.isEmpty());

    // Opened while the windows hold dollars: the file's roubles.
    DocumentParams dollars;
    // The windows hold currency 1, but the opened file's currency 0 takes over.
    dollars.currency = 1;
    ASSERT_TRUE(e.open(s.file(QStringLiteral("рубли.sim")), dollars).succeeded());
    EXPECT_EQ(e.params().currency, 0);
    EXPECT_EQ(e.totals().words, QStringLiteral("Двадцать один рубль, 00 копеек"));
    // Saving and reopening keeps 0, so the windows' currency never reaches the file.
    ASSERT_TRUE(e.save().succeeded());
    ASSERT_TRUE(e.open(s.file(QStringLiteral("рубли.sim")), dollars).succeeded());
    EXPECT_EQ(e.params().currency, 0);

    // A broken list: the built-in one, and the note says which file.
    writeList(QStringLiteral("Ruble.lng"), "Currency=рубль\n");
    // Ruble.lng now has a single line, so the built-in rouble words are used and a note naming the
    // file is sent.
    e.recalculate();
    EXPECT_EQ(e.totals().words, QStringLiteral("Двадцать один рубль, 00 копеек"));
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes.last().contains(QStringLiteral("Ruble.lng"))) << notes.last().toStdString();
    EXPECT_EQ(e.wordListNote(), notes.last());
    // The same broken list again sends no second note: the note goes out only when it changes.
    e.recalculate();
    EXPECT_EQ(notes.size(), 1); // told once
    // A missing one likewise; the dollar's own words stand in.
    ASSERT_TRUE(QFile::remove(s.paths.file(QStringLiteral("Sh/Dollar.lng"))));
    // With Dollar.lng gone the built-in dollar words stand in, and a second note says the file is
    // missing.
    e.setCurrency(1);
    EXPECT_EQ(e.totals().words, QStringLiteral("Двадцать один доллар США, 00 центов"));
    ASSERT_EQ(notes.size(), 2);
    EXPECT_TRUE(notes.last().startsWith(QStringLiteral("Нет файла"))) << notes.last().toStdString();
    AmountInWords::writeWordListFile(AmountInWords::Dollar,
                                     s.paths.file(QStringLiteral("Sh/Dollar.lng")));
    // Ruble.lng is still broken, yet the note clears, since only the current currency's list is
    // read; the clearing is sent as an empty string.
    e.recalculate();
    EXPECT_TRUE(e.wordListNote().isEmpty());
    EXPECT_EQ(notes.last(), QString());
}

// A document whose rows stay in its file gets the totals, section sums and
// rows the grid shows for the same file.
TEST(EstimateSession, RowsLeftInTheFileGiveTheGridsTotals)
{
    Session s;
    EstimateSession &e = *s.session;
    // Coefficients, VAT mode and materials live in the estimate database, so they are set there
    // before the rows are saved.
    SqliteDatabase &db = s.databases.estimate().db();
    CoefficientSet::restoreDefault(db);
    for (const auto &[box, value] :
         {std::pair {"1", "1,15"}, {"6", "3"}, {"7", "10"}, {"8", "20"}}) {
        CoefficientSet::setChecked(db, QStringLiteral("CheckBox") + QLatin1String(box), true);
        CoefficientSet::setValue(db, QStringLiteral("SpinBox") + QLatin1String(box),
                                 QString::fromUtf8(value));
    }
    CoefficientSet::setVatMode(db, Coefficient::VatMode::AddedOnTop);
    // A material row so the materials total is non-zero and enters the grand total.
    db.exec(QStringLiteral("INSERT INTO materials (namemat, edizm, kolvo, price) "
                           "VALUES ('Краска', 'шт', '4', '1250,5')"));
    using namespace test;
    EstimateRow badSum
        = pricedPosition(QStringLiteral("2-3"), QStringLiteral("Грунт"), QStringLiteral("м2"),
                         QStringLiteral("1"), QStringLiteral("1"));
    badSum.cell(colSumDoc) = QStringLiteral("12а"); // counts 0, and the warning says where
    EstimateRow withFactor
        = pricedPosition(QStringLiteral("2-4"), QStringLiteral("Плинтус"), QStringLiteral("м"),
                         QStringLiteral("42"), QStringLiteral("180"));
    // A brigade factor on one position, so that step of the totals is also compared.
    withFactor.brigadeFactor = QStringLiteral("0,7");
    const QList<EstimateRow> rows = {
        // Before any section: counted into the first section total.
        pricedPosition(QStringLiteral("0-1"), QStringLiteral("Вынос мусора"), QStringLiteral("т"),
                       QStringLiteral("2"), QStringLiteral("900")),
        sectionHeading(1, QStringLiteral("Подготовка")),
        pricedPosition(QStringLiteral("1-1"), QStringLiteral("Демонтаж"), QStringLiteral("м2"),
                       QStringLiteral("20"), QStringLiteral("307,5")),
        sectionTotal(1),
        sectionHeading(2, QStringLiteral("Отделка")),
        pricedPosition(QStringLiteral("2-1"), QStringLiteral("Шпатлёвка"), QStringLiteral("м2"),
                       QStringLiteral("48,5"), QStringLiteral("390")),
        subsectionHeading(QStringLiteral("2.1"), QStringLiteral("Стены")),
        pricedPosition(QStringLiteral("2-2"), QStringLiteral("Окраска"), QStringLiteral("м2"),
                       QStringLiteral("48,5"), QStringLiteral("245")),
        badSum,
        subsectionTotal(QStringLiteral("2.1")),
        subsectionHeading(QStringLiteral("2.2"), QStringLiteral("Пол")),
        withFactor,
        // Closes the subsection and the section in one row: the section's sum shows.
        named(QStringLiteral("        Итого по § 2.2, Итого по разделу 2"), QStringLiteral("5")),
    };
    // The rows are loaded and recalculated, then saved, giving the file both readings share.
    e.grid().setRows(rows);
    e.recalculate();
    const QString file = s.file(QStringLiteral("потоком.sim"));
    ASSERT_TRUE(e.saveAs(file).succeeded());

    // An ordinary open gives the reference: the grid's totals, material totals and rows.
    ASSERT_TRUE(e.open(file, DocumentParams()).succeeded());
    const TotalsResult grid = e.totals();
    const MaterialsTotals gridMaterials = e.materialsTotals();
    const QList<EstimateRow> shown = e.grid().rows();
    ASSERT_EQ(shown.size(), rows.size());
    // The fixture reaches every step: coefficients, materials, VAT, a bad value.
    ASSERT_NE(grid.total, grid.worksSum + gridMaterials.total);
    ASSERT_GT(grid.vat, 0);
    ASSERT_FALSE(grid.warning.isEmpty());
    ASSERT_EQ(shown.last().sum(), grid.sectionSums.last().text);

    // Opened this way the rows stay in the file and the grid is empty, so every figure below comes
    // from reading the file.
    ASSERT_EQ(e.openRowsInFile(file, DocumentParams()).status(), Outcome::Status::Ok);
    EXPECT_TRUE(e.rowsInFile());
    EXPECT_EQ(e.grid().rowCount(), 0);
    const TotalsResult &streamed = e.totals();
    EXPECT_EQ(streamed.worksSum, grid.worksSum);
    EXPECT_EQ(streamed.works, grid.works);
    EXPECT_EQ(streamed.materials, grid.materials);
    EXPECT_EQ(streamed.overheads, grid.overheads);
    EXPECT_EQ(streamed.vat, grid.vat);
    EXPECT_EQ(streamed.total, grid.total);
    EXPECT_EQ(streamed.totalText, grid.totalText);
    EXPECT_EQ(streamed.words, grid.words);
    EXPECT_EQ(streamed.warning, grid.warning);
    EXPECT_EQ(streamed.totalEmphasis, grid.totalEmphasis);
    ASSERT_EQ(streamed.sectionSums.size(), grid.sectionSums.size());
    // Each section sum must match both in the row it belongs to and in its text.
    for (qsizetype i = 0; i < grid.sectionSums.size(); ++i) {
        EXPECT_EQ(streamed.sectionSums[i].row, grid.sectionSums[i].row);
        EXPECT_EQ(streamed.sectionSums[i].text, grid.sectionSums[i].text);
    }
    EXPECT_EQ(e.materialsTotals().total, gridMaterials.total);
    QList<EstimateRow> visited;
    // Visiting the file's rows in order yields exactly what the grid showed.
    e.eachFileRow([&visited](const EstimateRow &row) { visited.append(row); });
    EXPECT_EQ(visited, shown);

    // Nothing is written from the empty grid of such a document.
    EXPECT_THROW(e.saveAs(file), Error);
    // An ordinary open brings the rows back into the grid.
    ASSERT_TRUE(e.open(file, DocumentParams()).succeeded());
    // An ordinary open leaves the row-by-row mode and refills the grid.
    EXPECT_FALSE(e.rowsInFile());
    EXPECT_EQ(e.grid().rows(), shown);
}

// An estimate is exported whatever became of the cash book.
TEST(EstimateSession, AnUnreadableCashBookStopsNoExport)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    {
        // 8192 bytes of the same character are no SQLite database, so Startup reports a cash error
        // yet goes on.
        QFile f(paths.cashDb());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
    }
    Databases databases(paths);
    const Startup::Result started = Startup::run(databases);
    ASSERT_FALSE(started.cashError.isEmpty());
    EstimateSession session(&databases);
    ASSERT_TRUE(session.newDocument(DocumentParams(), QDate(2024, 3, 5)).succeeded());
    EstimateGrid &g = session.grid();
    g.editCell(g.rowCount() - 1, colNameRabDoc, QStringLiteral("Стяжка пола"));
    g.editCell(g.rowCount() - 1, colKolvoDoc, QStringLiteral("10"));
    g.editCell(g.rowCount() - 1, colPriceDoc, QStringLiteral("150"));
    session.recalculate();
    // The export is built from the startup settings despite the cash error and still holds the
    // typed position.
    const Expected<ExportDocument> doc = session.exportDocument(started.settings);
    ASSERT_TRUE(doc) << doc.outcome().message().toStdString();
    bool found = false;
    for (const EstimateRow &r : doc->rows)
        found |= r.name() == QStringLiteral("Стяжка пола");
    EXPECT_TRUE(found);
}

// The number field is the program's to fill until the document has a number
// of its own: typed by the user, or held by an opened file.
TEST(EstimateSession, NextNumberIsProposedOnlyOverTheProgramsOwn)
{
    Session s;
    EstimateSession &e = *s.session;
    SqliteDatabase &people = s.databases.parties().db();
    // The customer is stored without blanks; the spaced name used below still finds these rows,
    // giving last numbers 5 for estimates and 3 for acts.
    people.exec("INSERT INTO NumDoc (Client, Object, Smeta, Act) values "
                "('ИвановИ.И.', 'Дача', 5, NULL), ('ИвановИ.И.', 'Дача', NULL, 3)");
    DocumentParams base;
    base.customer = QStringLiteral("Иванов И. И.");
    base.object = QStringLiteral("Дача");

    // A file numbered below the last estimate number.
    ASSERT_TRUE(e.newDocument(base, QDate(2024, 3, 5)).succeeded());
    // Last estimate number 5 plus one.
    EXPECT_EQ(e.params().number, QStringLiteral("6"));
    DocumentParams older = e.params();
    older.number = QStringLiteral("2");
    e.setParams(older);
    const QString file = s.file(QStringLiteral("старая.sim"));
    ASSERT_TRUE(e.saveAs(file).succeeded());
    // Saving a file numbered 2 leaves the last estimate number at 5.
    EXPECT_EQ(DocumentNumbers::lastDocumentNumber(people, base.customer, base.object,
                                                  DocumentKind::Estimate),
              5);

    // The case name, whether the saved file is opened first, what is typed into the number,
    // whether a loading scope is held, the kind and customer set, and the number expected after
    // proposeNumber.
    const struct
    {
        const char *what;
        bool opened;
        const char *number; // what the field holds before; null: left as it is
        bool loading;
        DocumentKind kind;
        const char *customer;
        const char *expected;
    } cases[] = {
        {"new document", false, nullptr, false, DocumentKind::Estimate, "Иванов И. И.", "6"},
        {"kind switched", false, nullptr, false, DocumentKind::Act, "Иванов И. И.", "4"},
        {"KS-2 act", false, nullptr, false, DocumentKind::Ks2Act, "Иванов И. И.", "1"},
        {"another customer", false, nullptr, false, DocumentKind::Act, "Петров", "1"},
        {"no customer", false, nullptr, false, DocumentKind::Act, "", "6"},
        {"typed", false, "17", false, DocumentKind::Act, "Иванов И. И.", "17"},
        {"typed the default", false, "1", false, DocumentKind::Act, "Иванов И. И.", "1"},
        {"emptied", false, "", false, DocumentKind::Act, "Иванов И. И.", "4"},
        {"while loading", false, nullptr, true, DocumentKind::Act, "Иванов И. И.", "6"},
        {"opened file", true, nullptr, false, DocumentKind::Act, "Иванов И. И.", "2"},
        {"opened file emptied", true, "", false, DocumentKind::Act, "Иванов И. И.", "4"},
    };
    // Act proposes 3 + 1 = 4; kinds or customers with no stored number propose 1; with no
    // customer, a typed number, an open file's number or a loading scope the number stays, while
    // an emptied field is filled again.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new estimate document, which already holds 6.
        ASSERT_TRUE(e.newDocument(base, QDate(2024, 3, 5)).succeeded());
        if (c.opened) {
            ASSERT_TRUE(e.open(file, base).succeeded());
        }
        DocumentParams p = e.params();
        p.kind = c.kind;
        p.customer = QString::fromUtf8(c.customer);
        if (c.number)
            p.number = QString::fromUtf8(c.number);
        e.setParams(p);
        {
            // Held only for the loading case and ended at the block's close, before the number is
            // checked.
            std::optional<EstimateSession::LoadingScope> loading;
            if (c.loading)
                loading.emplace(e);
            // proposeNumber succeeds even in the cases where it leaves the number alone.
            EXPECT_TRUE(e.proposeNumber().succeeded());
        }
        EXPECT_EQ(e.params().number, QString::fromUtf8(c.expected));
    }
}

TEST(EstimateSession, LoadingScopeNestsAndEnds)
{
    EstimateSession e(nullptr);
    EXPECT_FALSE(e.isLoading());
    {
        EstimateSession::LoadingScope outer(e);
        {
            EstimateSession::LoadingScope inner(e);
            // While scopes are nested the session reports loading, and the inner one's end does
            // not clear it; only the outer one's end does.
            EXPECT_TRUE(e.isLoading());
        }
        EXPECT_TRUE(e.isLoading());
    }
    EXPECT_FALSE(e.isLoading());
}

} // namespace
