/*
 * Tests EstimateFile, which writes a document into the working copy and saves it to a file, and
 * opens a file back into parameters, grid rows, coefficients, materials, room schemes and KS-2
 * values. The fixture builds a temporary working folder, a Databases module over it and a reset
 * UndoJournal. fillDocument sets up a document the way a user leaves it, and totals recomputes its
 * figures, so a reopened document can be compared with the one saved. The tests cover round trips,
 * failed saves and failed opens that must leave files and state untouched, parameter rows that are
 * missing or bad, and coefficient mirroring before the first save. They also cover party copying,
 * numbering, proposed file names, and files left with a WAL or hot journal.
 */
#include "core/estimate/EstimateFile.h"
#include "core/TestSupport.h"
#include "core/coefficients/CoefficientSet.h"
#include "core/coefficients/DocumentCoefficients.h"
#include "core/data/DatabaseSchema.h"
#include "core/data/Databases.h"
#include "core/estimate/EstimateGrid.h"
#include "core/estimate/EstimateTotals.h"
#include "core/estimate/MaterialLine.h"
#include "core/estimate/UndoJournal.h"
#include "core/parties/DocumentNumbers.h"

#include <QFile>
#include <QFileInfo>
#include <functional>
#include <sys/stat.h>

namespace ruvo {
// GoogleTest finds this printer through argument-dependent lookup, so it has to sit in the ruvo
// namespace. A failed row comparison then shows the cells joined by "|".
void PrintTo(const EstimateRow &row, std::ostream *os)
{
    *os << QStringList(row.cells.begin(), row.cells.end()).join(QLatin1Char('|')).toStdString();
}
} // namespace ruvo

using namespace ruvo;

namespace {

// A position, meaning a row with a rate number, gets idRas "17". Titles and totals get none. table
// goes into the NamePrice column.
EstimateRow gridRow(const QString &rate, const QString &name, const QString &unit = {},
                    const QString &qty = {}, const QString &price = {}, const QString &sum = {},
                    const QString &table = {})
{
    EstimateRow r;
    r.cell(colNumRasDoc) = rate;
    r.cell(colNameRabDoc) = name;
    r.cell(colEdIzmDoc) = unit;
    r.cell(colKolvoDoc) = qty;
    r.cell(colPriceDoc) = price;
    r.cell(colSumDoc) = sum;
    r.cell(colidRasDoc) = rate.isEmpty() ? QString() : QStringLiteral("17");
    r.cell(colNamePrice) = table;
    return r;
}

// Sections, a subsection, their totals and positions, as the grid shows them.
QList<EstimateRow> sampleRows()
{
    // The rows pass through EstimateGrid so they take the form the grid gives them. Rows read back
    // and set into a grid can then compare equal to these.
    EstimateGrid grid;
    grid.setRows(
        {gridRow({}, QStringLiteral("РАЗДЕЛ 1. ДЕМОНТАЖ")),
         gridRow({}, QStringLiteral("        § 1.1. ПОЛЫ")),
         gridRow(QStringLiteral("1-1"), QStringLiteral("Демонтаж \"линолеума\" 'старого'"),
                 QStringLiteral("м2"), QStringLiteral("12,5"), QStringLiteral("90"),
                 QStringLiteral("1125"), QStringLiteral("resurs1")),
         gridRow({}, QStringLiteral("        Итого по § 1.1"), {}, {}, {}, QStringLiteral("1125")),
         gridRow(QStringLiteral("1-2"), QStringLiteral("Вывоз мусора"), QStringLiteral("т"),
                 QStringLiteral("2"), QStringLiteral("400"), QStringLiteral("800"),
                 QStringLiteral("resurs2")),
         gridRow({}, QStringLiteral("Итого по разделу 1"), {}, {}, {}, QStringLiteral("1925"))});
    return grid.rows();
}

DocumentParams sampleParams()
{
    // The values include quotes, an apostrophe, a slash, fractional amounts and totalInWords
    // false, which differs from the default. balance is derived from amounts() so that it agrees
    // with the other amounts.
    DocumentParams p;
    p.date = QDate(2018, 3, 5);
    p.kind = DocumentKind::Act;
    p.templateKind = DocumentTemplate::Local;
    p.numberPrefix = QStringLiteral("050318-");
    p.number = QStringLiteral("12");
    p.customer = QStringLiteral("ООО \"Ромашка\"");
    p.object = QStringLiteral("ул. Садовая, д.5, кв. 5/2");
    p.contractor = QStringLiteral("ИП Иванов");
    p.nameOfWorks = QStringLiteral("Ремонт кухни");
    p.checkedBy = QStringLiteral("Петров");
    p.compiledBy = QStringLiteral("O'Brien");
    p.checkedByOn = true;
    p.currency = 3;
    p.income = 10000.5;
    p.incomeComment = QStringLiteral("наличными");
    p.wages = 1500;
    p.receipts = 2000.25;
    p.otherCosts = 100;
    p.delivery = 300;
    p.balance = p.amounts().balance();
    p.balanceOn = true;
    p.advance = 50;
    p.liftingAmount = 3000;
    p.liftQuantity = 2;
    p.liftPrice = 300;
    p.liftFloors = 5;
    p.liftUnit = 1;
    p.purchasingAmount = 100.01;
    p.purchasePercent = 7;
    p.purchaseAuto = true;
    p.generalComment = QStringLiteral("Без учёта НДС");
    p.generalCommentOn = true;
    p.totalInWords = false;
    return p;
}

class EstimateFileTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, so dir already exists when paths is built from its
    // path.
    EstimateFileTest() : paths(dir.path())
    {
        paths.ensureFolders();
        module = std::make_unique<Databases>(paths);
        // Resetting the journal starts each test with no entries. Later checks rely on this for
        // their counts.
        journal = std::make_unique<UndoJournal>(module->undoJournal());
        journal->reset();
    }

    SqliteDatabase &smeta() { return module->estimate().db(); }
    SqliteDatabase &people() { return module->parties().db(); }

    void newDocument() { EstimateFile::createNew(*module, journal.get(), doc, QDate(2018, 3, 5)); }

    // A document as a user leaves it: rows, parameters, coefficients, materials.
    void fillDocument(const QString &vatRadio)
    {
        // newDocument copies the library's coefficients into the document. Restoring the library's
        // defaults first gives every test the same starting coefficients.
        CoefficientSet::restoreDefault(people());
        newDocument();
        doc.rows = sampleRows();
        doc.params = sampleParams();
        smeta().exec(
            "UPDATE koef SET checked='-1' WHERE title IN ('НДС, %', 'Накладные расходы, %', "
            "'Коэффициент удорожания')");
        smeta().exec("UPDATE koef SET value='1,2' WHERE title='Коэффициент удорожания'");
        // The VAT radio value chooses whether VAT is added or included. The round-trip test
        // expects it to be included for "1".
        smeta().exec("UPDATE koef SET radio=? WHERE EditComment='RadioButton'", {vatRadio});
        smeta().exec("INSERT INTO materials (namemat, edizm, kolvo, price) "
                     "values ('Клей', 'кг', '3', '250,5')");
    }

    QString target(const QString &name = QStringLiteral("смета.sim")) const
    {
        return dir.file(QStringLiteral("Sm/") + name);
    }

    // Computes the totals the way the window does: coefficients from the working copy, amounts and
    // kind from the parameters, and the materials total from the material lines.
    TotalsResult totals(const QList<EstimateRow> &rows, const DocumentParams &p)
    {
        TotalsInput in;
        in.koef = CoefficientSet::readAll(smeta());
        in.amounts = p.amounts();
        in.kind = p.kind;
        in.materials
            = EstimateTotals::computeMaterialsTotals(MaterialLine::readAll(smeta()), in.koef).total;
        return EstimateTotals::computeTotals(rows, in);
    }

    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Hidden temporary files count too, since a failed save must leave none behind.
    static QStringList strayFiles(const QString &folder)
    {
        return QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
    }

    test::TempFolder dir;
    WorkPaths paths;
    std::unique_ptr<Databases> module;
    std::unique_ptr<UndoJournal> journal;
    EstimateDocument doc;
};

// The grid as it reads back: keys assigned by the file, "№" from the grid.
QList<EstimateRow> withoutKeys(QList<EstimateRow> rows)
{
    for (EstimateRow &r : rows) {
        r.cell(colidDoc).clear();
        r.cell(colNumDoc).clear();
    }
    return rows;
}

TEST_F(EstimateFileTest, SavedDocumentOpensBackIdenticalInBothVatModes)
{
    for (const char *radioText : {"0", "1"}) {
        const QString radio = QString::fromLatin1(radioText);
        SCOPED_TRACE(radioText);
        fillDocument(radio);
        const QList<Coefficient> koef = CoefficientSet::readAll(smeta());
        const QList<EstimateRow> rows = doc.rows;
        const TotalsResult before = totals(doc.rows, doc.params);
        ASSERT_NE(before.vat, 0);

        const Outcome saved = EstimateFile::save(*module, doc, target());
        ASSERT_TRUE(saved.succeeded()) << saved.message().toStdString();
        EXPECT_EQ(doc.filePath, target());

        // Closing the program and starting again: a new data module, a new document.
        module = std::make_unique<Databases>(paths);
        journal = std::make_unique<UndoJournal>(module->undoJournal());
        newDocument();
        EXPECT_TRUE(CoefficientSet::readAll(smeta()) != koef);

        auto r = EstimateFile::open(*module, journal.get(), target(), DocumentParams());
        ASSERT_TRUE(r.hasValue()) << r.outcome().message().toStdString();
        EXPECT_TRUE(r->readWarning.isEmpty()) << r->readWarning.toStdString();
        // A complete file reads readRowCount parameter rows with no warning.
        EXPECT_EQ(r->paramRows, DocumentParams::readRowCount);
        DocumentParams expected = sampleParams();
        // The first 39 rows are read by position. totalInWords is read by its key, so it is
        // compared on its own.
        EXPECT_EQ(r->params.rows().mid(0, 39), expected.rows().mid(0, 39));
        EXPECT_EQ(r->params.totalInWords, expected.totalInWords);
        EXPECT_EQ(withoutKeys(r->rows.toList()), withoutKeys(rows));
        // Keys are reassigned on reading and start at "1".
        EXPECT_EQ(r->rows.at(0).cell(colidDoc), QStringLiteral("1"));
        EXPECT_EQ(CoefficientSet::readAll(smeta()), koef);
        EXPECT_EQ(MaterialLine::readAll(smeta()).size(), 1);

        EstimateGrid grid;
        grid.setRows(r->rows.toList());
        const TotalsResult after = totals(grid.rows(), r->params);
        EXPECT_EQ(after.totalText, before.totalText);
        EXPECT_DOUBLE_EQ(after.vat, before.vat);
        EXPECT_EQ(after.vatIncluded, radio == QStringLiteral("1"));
    }
}

TEST_F(EstimateFileTest, FileWrittenByHandWithTheToolOpens)
{
    // The test is skipped when the external tool is missing. The file is built from the schema
    // statements, each ending in a semicolon, plus five parameter rows and one position, the way a
    // user might write it by hand.
    RUVO_REQUIRE_TOOL(test::Tool::Sqlcipher);
    const QString file = dir.file(QStringLiteral("hand.sim"));
    QString script;
    for (QString statement : DatabaseSchema::estimate()) {
        if (!statement.endsWith(QLatin1Char(';')))
            statement += QLatin1Char(';');
        script += statement + QLatin1Char('\n');
    }
    script += "\nINSERT INTO parametrs (name, value) VALUES ('DateEdit', '01.02.2020'), "
              "('ComboBox3', '1'), ('ComboBoxShablon', '0'), ('NumericSmetaWord', ''), "
              "('NumericSmeta', '7');\n"
              "INSERT INTO smeta (numpos, edras, nameras, edizm, kolvo, price, summa, idRas, "
              "NamePrice) VALUES ('1', '2-1', 'Шпатлёвка стен', 'м2', '10', '150', '1500', '5', "
              "'resurs1');\n";
    QString out, err;
    ASSERT_TRUE(test::runSqlcipher(file, script, &out, &err));
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();

    auto r = EstimateFile::open(*module, journal.get(), file, DocumentParams());
    ASSERT_TRUE(r.hasValue()) << r.outcome().message().toStdString();
    // Only the five rows present are read. ComboBox3 "1" gives Act and NumericSmeta gives the
    // number.
    EXPECT_EQ(r->paramRows, 5);
    EXPECT_EQ(r->params.date, QDate(2020, 2, 1));
    EXPECT_EQ(r->params.kind, DocumentKind::Act);
    EXPECT_EQ(r->params.number, QStringLiteral("7"));
    ASSERT_EQ(r->rows.size(), 1);
    EXPECT_EQ(r->rows.at(0).name(), QStringLiteral("Шпатлёвка стен"));
    EXPECT_EQ(r->rows.at(0).resourceTable(), QStringLiteral("resurs1"));
}

TEST_F(EstimateFileTest, NewDocumentWritesNoGridRowAndKeepsEditsBeforeTheFirstSave)
{
    CoefficientSet::restoreDefault(people());
    newDocument();
    // A new document writes the 48 parameter rows, no grid rows, and an Afiles row pointing at the
    // estimate template in Sh.
    EXPECT_EQ(smeta().scalar("SELECT count(*) FROM smeta"), QStringLiteral("0"));
    EXPECT_EQ(smeta().scalar("SELECT count(*) FROM parametrs"), QStringLiteral("48"));
    EXPECT_EQ(smeta().query("SELECT name, shablon FROM Afiles").rows,
              QList<QStringList>({{QString(), paths.file("Sh/Шаблон Смета.xlsx")}}));
    EXPECT_EQ(CoefficientSet::readAll(smeta()), CoefficientSet::readAll(people()));

    // An edit of the unsaved document reaches the document and the library.
    DocumentCoefficients binding(module->estimate(), module->parties());
    binding.setMirrorToLibrary(doc.filePath.isEmpty());
    binding.apply([](SqliteDatabase &db) { CoefficientSet::setValue(db, "SpinBox8", "20"); });
    // Exports write the document again; the edit stays.
    EstimateFile::writeDocument(*module, doc);
    EstimateFile::writeDocument(*module, doc);
    EXPECT_EQ(CoefficientSet::readAll(smeta()), CoefficientSet::readAll(people()));

    ASSERT_TRUE(EstimateFile::save(*module, doc, target()).succeeded());
    // After the save the path is set, so mirroring is off and this edit stays in the document
    // only.
    binding.setMirrorToLibrary(doc.filePath.isEmpty());
    binding.apply([](SqliteDatabase &db) { CoefficientSet::setValue(db, "SpinBox7", "15"); });
    ASSERT_TRUE(EstimateFile::save(*module, doc, target()).succeeded());

    newDocument();
    auto r = EstimateFile::open(*module, journal.get(), target(), DocumentParams());
    ASSERT_TRUE(r.hasValue());
    const QueryResult v = smeta().query("SELECT value FROM koef WHERE SpinBox IN ('SpinBox7', "
                                        "'SpinBox8') ORDER BY rows");
    // The rows are sorted by the rows column, which puts SpinBox7 before SpinBox8.
    EXPECT_EQ(v.rows, QList<QStringList>({{"15"}, {"20"}}));
    // After the first save the library no longer follows the document.
    EXPECT_EQ(people().scalar("SELECT value FROM koef WHERE SpinBox='SpinBox7'"),
              QStringLiteral("14"));
    EXPECT_EQ(people().scalar("SELECT value FROM koef WHERE SpinBox='SpinBox8'"),
              QStringLiteral("20"));
}

TEST_F(EstimateFileTest, FailedSaveLeavesTargetAndDocumentAsTheyWere)
{
    fillDocument(QStringLiteral("0"));
    ASSERT_TRUE(EstimateFile::save(*module, doc, target()).succeeded());
    const QByteArray original = bytes(target());
    doc.rows.removeLast();
    const QString folder = QFileInfo(target()).absolutePath();

    struct Case
    {
        const char *what;
        QString path;
        // A FileRenamer can be injected; an empty one means the default rename.
        FileRenamer rename;
    };
    const QString dirTarget = dir.file("Sm/папка.sim");
    // The folder at the target path has something inside it, so it cannot be replaced by a file.
    ASSERT_TRUE(QDir().mkpath(dirTarget + "/внутри"));
    const QList<Case> cases {
        {"rename refused", target(),
         [](const QString &, const QString &, QString *e) {
             *e = QStringLiteral("отказано в доступе");
             return false;
         }},
        {"target is a folder", dirTarget, {}},
        {"folder missing", dir.file("нет такой папки/x.sim"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // After each failure the document's path, the earlier file's bytes and the folder's lack
        // of temporary files must all be as before.
        EstimateDocument before = doc;
        const Outcome r = EstimateFile::save(*module, doc, c.path, c.rename);
        EXPECT_FALSE(r.succeeded());
        EXPECT_TRUE(r.message().startsWith(QStringLiteral("Не удалось сохранить файл")))
            << r.message().toStdString();
        EXPECT_EQ(doc.filePath, before.filePath);
        EXPECT_EQ(bytes(target()), original);
        EXPECT_EQ(strayFiles(folder), QStringList());
    }
    // The failed save must not remove or replace the folder.
    EXPECT_TRUE(QFileInfo(dirTarget).isDir());

    // The next save goes through.
    ASSERT_TRUE(EstimateFile::save(*module, doc, target()).succeeded());
    // The last row was removed, so a save that goes through changes the bytes.
    EXPECT_NE(bytes(target()), original);
}

TEST_F(EstimateFileTest, SaveIntoReadOnlyFolderIsReported)
{
    fillDocument(QStringLiteral("1"));
    const QString folder = dir.file("readonly");
    ASSERT_TRUE(QDir().mkpath(folder));
    QString path = folder + "/смета.sim";
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old content");
    old.close();
    ::chmod(QFile::encodeName(folder).constData(), 0555);
    QFile probe(folder + "/probe");
    if (probe.open(QIODevice::WriteOnly)) {
        // Permissions do not bind this user (root): a folder of a read-only
        // file system stands in.
        probe.remove();
        // Nothing can be created under /proc, so a save there fails even for a user who ignores
        // permissions.
        path = QStringLiteral("/proc/ruvo-smeta-test.sim");
    }
    const Outcome r = EstimateFile::save(*module, doc, path);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_FALSE(r.succeeded());
    EXPECT_TRUE(r.message().contains(QStringLiteral("Не удалось сохранить файл")))
        << r.message().toStdString();
    EXPECT_TRUE(doc.filePath.isEmpty());
    EXPECT_EQ(bytes(folder + "/смета.sim"), QByteArray("old content"));
    EXPECT_EQ(strayFiles(folder), QStringList());
}

TEST_F(EstimateFileTest, WriteThatFailsHalfWayLeavesTheWorkingCopyWhole)
{
    fillDocument(QStringLiteral("0"));
    // Writes once so the working copy holds the full document before the failing write.
    EstimateFile::writeDocument(*module, doc);
    // A view where a scratch table belongs makes the drops fail after
    // "parametrs" and "smeta" have gone.
    smeta().exec("DROP TABLE cash");
    smeta().exec("CREATE VIEW cash AS SELECT 1");
    doc.rows.clear();
    // The write throws Error. The unchanged counts of parameter and grid rows show that the tables
    // dropped earlier in the write were restored.
    EXPECT_THROW(EstimateFile::writeDocument(*module, doc), Error);
    EXPECT_EQ(smeta().scalar("SELECT count(*) FROM parametrs"), QStringLiteral("48"));
    EXPECT_EQ(smeta().scalar("SELECT count(*) FROM smeta"), QString::number(sampleRows().size()));
}

TEST_F(EstimateFileTest, UnusableFileIsRefusedAndTheDocumentStays)
{
    fillDocument(QStringLiteral("0"));
    // Sets up state that any failed open must keep: parameters, a room scheme with its database
    // file, and one journal entry.
    EstimateFile::writeDocument(*module, doc);
    smeta().exec("INSERT INTO shema (number, name) values ('1', 'Кухня')");
    EstimateFile::readRoomSchemes(smeta(), module->roomSchemes());
    journal->recordAdd();

    const auto write = [](const QString &path, const QByteArray &data) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    const QString empty = dir.file("empty.sim");
    write(empty, {});
    const QString garbage = dir.file("garbage.sim");
    // 4096 bytes of 'x' carry no database header.
    write(garbage, QByteArray(4096, 'x'));
    const QString damaged = dir.file("damaged.sim");
    ASSERT_TRUE(EstimateFile::save(*module, doc, damaged).succeeded());
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray data = f.readAll();
        // Half the file is cut off and 16 bytes from offset 100 are overwritten with 0xff.
        data.truncate(data.size() / 2);
        data.replace(100, 16, QByteArray(16, '\xff'));
        f.resize(0);
        f.write(data);
    }
    const QString other = dir.file("other.sim");
    {
        SqliteDatabase db;
        // A valid database that has none of the estimate tables.
        db.open(other);
        db.exec("CREATE TABLE notes (x TEXT)");
    }
    const QString locked = dir.file("locked.sim");
    ASSERT_TRUE(EstimateFile::save(*module, doc, locked).succeeded());
    SqliteDatabase holder;
    // An exclusive transaction held on a second connection makes the file busy to open. It is
    // rolled back at the end of the test.
    holder.open(locked, LockingMode::Exclusive);
    holder.exec("BEGIN EXCLUSIVE");

    const QString params = smeta().scalar("SELECT group_concat(value, '|') FROM parametrs");
    const struct
    {
        const char *what;
        QString path;
        const char *message;
    } cases[] = {
        {"missing", dir.file("nothing.sim"), "не найден"},
        {"empty", empty, "пуст"},
        {"not a database", garbage, "повреждён"},
        {"damaged", damaged, "повреждён"},
        {"another database", other, "не является файлом сметы"},
        {"locked", locked, "занят"},
        {"folder", dir.path(), "не файл"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto r = EstimateFile::open(*module, journal.get(), c.path, doc.params);
        EXPECT_FALSE(r.hasValue());
        EXPECT_TRUE(r.outcome().message().contains(QString::fromUtf8(c.message)))
            << r.outcome().message().toStdString();
        EXPECT_EQ(smeta().scalar("SELECT group_concat(value, '|') FROM parametrs"), params);
        EXPECT_EQ(journal->entryCount(), 1);
        EXPECT_TRUE(QFileInfo::exists(paths.schemaDb()));
        // No temporary copies may be left in the sp folder.
        EXPECT_EQ(strayFiles(paths.sp()), QStringList());
    }
    holder.exec("ROLLBACK");
}

TEST_F(EstimateFileTest, ParameterRowsMissingOrBadAreSkippedAndTheRestRead)
{
    fillDocument(QStringLiteral("0"));
    ASSERT_TRUE(EstimateFile::save(*module, doc, target()).succeeded());
    SqliteDatabase file;
    file.open(target());
    // Only the first 10 parameter rows remain, as in an older file.
    file.exec("DELETE FROM parametrs WHERE _id > 10");
    file.close();

    // A file with fewer rows (an older one) is read as far as it goes, quietly.
    DocumentParams base;
    base.contractor = QStringLiteral("прежний");
    base.nameOfWorks = QStringLiteral("прежнее");
    base.totalInWords = false;
    auto r = EstimateFile::open(*module, journal.get(), target(), base);
    ASSERT_TRUE(r.hasValue());
    EXPECT_EQ(r->paramRows, 10);
    // A file without the words row gets the words, whatever was open before.
    EXPECT_TRUE(r->params.totalInWords);
    EXPECT_EQ(r->params.object, sampleParams().object); // row 10
    // Rows that are absent keep the values of the base passed to open.
    EXPECT_EQ(r->params.contractor, QStringLiteral("прежний")); // row 11
    EXPECT_EQ(r->params.nameOfWorks, QStringLiteral("прежнее"));
    EXPECT_TRUE(r->readWarning.isEmpty()) << r->readWarning.toStdString();

    // A bad value (an index outside its list, a date or number that does not
    // parse) skips only its own row, says which, and every later row is read.
    const struct
    {
        int row;
        const char *value;
    } bad[] = {{2, "7"}, {3, "-1"}, {17, "5"}, {34, "2"}, {1, "31.02.2018"}, {18, "много"}};
    const DocumentParams saved = sampleParams();
    for (const auto &b : bad) {
        SCOPED_TRACE(b.row);
        ASSERT_TRUE(EstimateFile::save(*module, doc, target()).succeeded());
        file.open(target());
        file.exec("UPDATE parametrs SET value=? WHERE _id=?", {QString::fromUtf8(b.value), b.row});
        file.close();
        r = EstimateFile::open(*module, journal.get(), target(), base);
        ASSERT_TRUE(r.hasValue());
        EXPECT_EQ(r->paramRows, DocumentParams::readRowCount - 1);
        EXPECT_TRUE(r->readWarning.contains(
            QStringLiteral("строках %1 («%2»)").arg(b.row).arg(QString::fromUtf8(b.value))))
            << r->readWarning.toStdString();
        // A skipped row keeps the base's value, and every other row keeps the saved value.
        EXPECT_EQ(r->params.kind, b.row == 2 ? base.kind : saved.kind);
        EXPECT_EQ(r->params.date, b.row == 1 ? base.date : saved.date);
        EXPECT_EQ(r->params.income, b.row == 18 ? base.income : saved.income);
        // Rows after the bad one still arrive.
        EXPECT_EQ(r->params.generalComment, saved.generalComment);
        EXPECT_EQ(r->params.object, saved.object);
    }
}

TEST_F(EstimateFileTest, BrigadeFactorsTravelWithTheirRowsThroughSaves)
{
    fillDocument(QStringLiteral("0"));
    // A brigade factor on one row must stay with that row across saves.
    doc.rows[2].brigadeFactor = QStringLiteral("0,55");
    ASSERT_TRUE(EstimateFile::save(*module, doc, target()).succeeded());
    auto r = EstimateFile::open(*module, journal.get(), target(), DocumentParams());
    ASSERT_TRUE(r.hasValue());
    ASSERT_EQ(r->rows.size(), doc.rows.size());
    EXPECT_EQ(r->rows.at(2).brigadeFactor, QStringLiteral("0,55"));

    // Saved again without a brigade view, and with a row put in above it.
    doc.rows = r->rows.toList();
    // An empty row put in front moves the factored row from index 2 to 3. The factor must follow
    // it and appear only once.
    doc.rows.prepend(EstimateRow());
    ASSERT_TRUE(EstimateFile::save(*module, doc, target()).succeeded());
    r = EstimateFile::open(*module, journal.get(), target(), DocumentParams());
    ASSERT_TRUE(r.hasValue());
    QStringList factors;
    for (const EstimateRow &row : r->rows.toList())
        factors << row.brigadeFactor;
    EXPECT_EQ(factors.indexOf(QStringLiteral("0,55")), 3) << factors.join('|').toStdString();
    EXPECT_EQ(factors.count(QStringLiteral("0,55")), 1);
}

TEST_F(EstimateFileTest, ResourceTableNamesAreReadFromAnAllowList)
{
    newDocument();
    // Only an exact allowed name is read back as a resource table. A name with SQL appended, or
    // with a trailing space, reads as empty. The smeta table still exists afterwards, so the
    // appended text was never run.
    doc.rows = {gridRow("1", "a", {}, {}, {}, {}, "price1; DROP TABLE smeta"),
                gridRow("2", "b", {}, {}, {}, {}, "resurs_s"),
                gridRow("3", "c", {}, {}, {}, {}, "resurs1 ")};
    EstimateFile::writeDocument(*module, doc);
    const FileRows r = EstimateFile::readRows(smeta());
    ASSERT_EQ(r.rows.size(), 3);
    EXPECT_EQ(r.rows[0].resourceTable(), QString());
    EXPECT_EQ(r.rows[1].resourceTable(), QStringLiteral("resurs_s"));
    EXPECT_EQ(r.rows[2].resourceTable(), QString());
    EXPECT_TRUE(smeta().tableExists("smeta"));
}

TEST_F(EstimateFileTest, OpeningResetsJournalAndSchemesOfThePreviousFile)
{
    // File A carries a room scheme; file B none.
    newDocument();
    // File b is saved with no room scheme, and file a is saved after a scheme row is added.
    ASSERT_TRUE(EstimateFile::save(*module, doc, target("b.sim")).succeeded());
    module->roomSchemes().db().exec("INSERT INTO shema (number, name) values ('1', 'Кухня')");
    ASSERT_TRUE(EstimateFile::save(*module, doc, target("a.sim")).succeeded());

    auto r = EstimateFile::open(*module, journal.get(), target("a.sim"), doc.params);
    ASSERT_TRUE(r.hasValue());
    EXPECT_EQ(r->schemeRows, 1);
    // A journal entry made while a is open must be cleared when b is opened.
    journal->recordAdd();

    r = EstimateFile::open(*module, journal.get(), target("b.sim"), doc.params);
    ASSERT_TRUE(r.hasValue());
    EXPECT_EQ(r->schemeRows, 0);
    EXPECT_EQ(journal->entryCount(), 0);
    // Opening b empties the journal and removes the scheme database, so a's scheme cannot leak
    // into b's next save.
    EXPECT_FALSE(QFileInfo::exists(paths.schemaDb()));
    // Saving B now does not carry A's schemes.
    doc.filePath = target("b.sim");
    ASSERT_TRUE(EstimateFile::save(*module, doc, target("b.sim")).succeeded());
    SqliteDatabase b;
    b.open(target("b.sim"));
    EXPECT_EQ(b.scalar("SELECT count(*) FROM shema"), QStringLiteral("0"));
}

TEST_F(EstimateFileTest, PartiesRequisitesAndKs2GoIntoTheFile)
{
    SqliteDatabase &cash = module->cashBook().db();
    // The library stores the customer name with backticks, while the parameters use double quotes.
    // The checks below show that the two match.
    people().exec(
        "INSERT INTO customer (fio, address, phone) values ('ООО `Ромашка`', 'Тула', '123')");
    people().exec(
        "INSERT INTO object (fio, object, namebuild) values ('ООО `Ромашка`', 'Дача', 'д1')");
    people().exec(
        "INSERT INTO object (fio, object, namebuild) values ('ООО `Ромашка`', 'Офис', 'о1')");
    people().exec("INSERT INTO contractor (shotname) values ('ИП Иванов')");
    cash.exec("INSERT INTO RequisiteZak (id, inn) values ('1', '7701')");
    cash.exec("INSERT INTO Requisite (id, bank) values ('1', 'Сбербанк')");
    newDocument();
    doc.params.customer = QStringLiteral("ООО \"Ромашка\"");
    doc.params.object = QStringLiteral("Офис");
    doc.params.contractor = QStringLiteral("ИП Иванов");
    doc.params.kind = DocumentKind::Ks2Act;
    doc.ks2 = {{"EditNumDoc", "15"}, {"RadioButton1", "-1"}};
    QStringList warnings;
    EstimateFile::writeDocument(*module, doc, &warnings);
    EXPECT_TRUE(warnings.isEmpty());

    EXPECT_EQ(smeta().query("SELECT fio, address, phone FROM Customer").rows,
              QList<QStringList>({{"ООО `Ромашка`", "Тула", "123"}}));
    // The requisites rows are copied with their name filled in from the parties. Of the two
    // objects, only the one named in the parameters is copied.
    EXPECT_EQ(smeta().query("SELECT id, name, inn FROM RequisiteZak").rows,
              QList<QStringList>({{"1", "ООО `Ромашка`", "7701"}}));
    EXPECT_EQ(smeta().query("SELECT id, name, bank FROM Requisite").rows,
              QList<QStringList>({{"1", "ИП Иванов", "Сбербанк"}}));
    EXPECT_EQ(smeta().query("SELECT object, fio, namebuild FROM Object").rows,
              QList<QStringList>({{"Офис", "ООО `Ромашка`", "о1"}}));
    // The KS-2 kind picks the KS-2 template.
    EXPECT_EQ(smeta().scalar("SELECT shablon FROM Afiles"), paths.file("Sh/Шаблон КС-2.xlsx"));
    // readKs2 returns one pair per entry of ks2Keys, in key order. Keys never set read as empty,
    // and EditNumDoc sits at index 12.
    const NameValueList ks2 = EstimateFile::readKs2(smeta());
    ASSERT_EQ(ks2.size(), EstimateFile::ks2Keys().size());
    EXPECT_EQ(ks2.at(12), std::make_pair(QStringLiteral("EditNumDoc"), QStringLiteral("15")));
    EXPECT_EQ(ks2.at(0).second, QString());
}

TEST_F(EstimateFileTest, SaveRecordsTheNumberAndTheNextDocumentIsOfferedTheNext)
{
    newDocument();
    doc.params.customer = QStringLiteral("Иванов И.И.");
    doc.params.object = QStringLiteral("Дача");
    doc.params.number = QStringLiteral("12");
    ASSERT_TRUE(EstimateFile::save(*module, doc, target()).succeeded());
    // Saving twice with the same number records it only once in NumDoc.
    ASSERT_TRUE(EstimateFile::save(*module, doc, target()).succeeded()); // the same number once
    EXPECT_EQ(people().scalar("SELECT count(*) FROM NumDoc"), QStringLiteral("1"));
    // The lookup uses the customer name with two spaces and still finds the number saved with one
    // space. The next number offered is 12 + 1 = 13.
    EXPECT_EQ(DocumentNumbers::lastDocumentNumber(people(), "Иванов  И.И.", "Дача",
                                                  DocumentKind::Estimate)
                  + 1,
              13);
}

TEST(EstimateFileNames, ProposedNameAndTitle)
{
    DocumentParams p;
    p.date = QDate(2018, 3, 5);
    p.number = QStringLiteral("12");
    p.nameOfWorks = QStringLiteral("Ремонт кухни");
    // The name is the kind's title, "№", prefix and number, the date as dd.MM.yyyy, then two
    // spaces and the name of works. Without a name of works the part after the date is dropped.
    EXPECT_EQ(EstimateFile::proposedFileName(p),
              QStringLiteral("Смета №12 от 05.03.2018  Ремонт кухни"));
    p.kind = DocumentKind::Act;
    p.numberPrefix = QStringLiteral("А-");
    p.nameOfWorks = QStringLiteral("Стены 2/3: \"покраска\"");
    // Slashes, colons and double quotes become backticks, so "2/3: \"покраска\"" gives "2`3`
    // `покраска`". A prefix of "../" becomes "..`", which leaves no path separator.
    EXPECT_EQ(EstimateFile::proposedFileName(p),
              QStringLiteral("Акт №А-12 от 05.03.2018  Стены 2`3` `покраска`"));
    p.kind = DocumentKind::Ks2Act;
    p.numberPrefix = QStringLiteral("../");
    p.nameOfWorks.clear();
    EXPECT_EQ(EstimateFile::proposedFileName(p), QStringLiteral("Акт КС-2 №..`12 от 05.03.2018"));
    // An empty path gives the new-document title; otherwise the tab shows the file name only.
    EXPECT_EQ(EstimateFile::tabTitle({}), QStringLiteral("Новый документ"));
    EXPECT_EQ(EstimateFile::tabTitle("/a/b/Смета №1.sim"), QStringLiteral("Смета №1.sim"));
}

} // namespace

// A file whose last changes sit in a write-ahead log, or whose interrupted
// write left a hot journal, opens as the database engine would read it; the
// user's folder is left exactly as it was, and the working copy is not left
// in WAL mode.
TEST_F(EstimateFileTest, FileWithALogOrAHotJournalOpensAndNothingAppearsBesideIt)
{
    fillDocument(QStringLiteral("0"));
    const QString saved = target();
    ASSERT_TRUE(EstimateFile::save(*module, doc, saved).succeeded());
    // The name of the first position; a rolled-back hot journal must restore it.
    const QString firstName = sampleRows().at(1).name();

    struct Case
    {
        const char *what;
        const char *journal; // the file beside the database
        std::function<void(SqliteDatabase &)> change; // left unfinished
        QString expectedName; // of the first position once opened
    };
    const Case cases[] = {
        {"write-ahead log", "-wal",
         [](SqliteDatabase &db) {
             // In WAL mode the update goes into the -wal file beside the database and stays there
             // while the connection is open.
             db.query(QStringLiteral("PRAGMA journal_mode=WAL"));
             db.exec(QStringLiteral("UPDATE smeta SET nameras='из журнала' WHERE _id=(SELECT _id "
                                    "FROM smeta ORDER BY _id LIMIT 1 OFFSET 1)"));
         },
         QStringLiteral("из журнала")},
        {"hot journal", "-journal",
         [](SqliteDatabase &db) {
             // A small cache makes the engine write into the file before
             // the commit, which the journal then has to undo.
             db.exec(QStringLiteral("PRAGMA cache_size=2"));
             db.exec(QStringLiteral("BEGIN"));
             db.exec(QStringLiteral("UPDATE smeta SET nameras='недописано'"));
             for (int i = 0; i < 400; ++i)
                 db.exec(QStringLiteral("INSERT INTO smeta (nameras) VALUES (?)"),
                         {QString(500, u'я')});
         },
         firstName},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, so the listing before and after sees only that case's
        // files.
        const QString folder = dir.file(QString::fromUtf8(c.what));
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/смета.sim");
        {
            // The copies are taken while the connection is still open, so the database file and
            // its journal are caught mid-change.
            const QString live = dir.file(QStringLiteral("live.sim"));
            QFile::remove(live);
            ASSERT_TRUE(QFile::copy(saved, live));
            SqliteDatabase db;
            db.open(live);
            c.change(db);
            // What a killed program leaves: the file and its journal as they
            // are at this moment.
            ASSERT_TRUE(QFile::copy(live, file));
            ASSERT_TRUE(QFile::copy(live + QString::fromUtf8(c.journal),
                                    file + QString::fromUtf8(c.journal)));
        }
        const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        const QByteArray fileBytes = bytes(file);
        const QByteArray journalBytes = bytes(file + QString::fromUtf8(c.journal));

        // Opening must read the WAL change, or undo the unfinished transaction, without writing
        // anything in the user's folder.
        auto r = EstimateFile::open(*module, journal.get(), file, doc.params);
        ASSERT_TRUE(r.hasValue()) << r.outcome().message().toStdString();
        ASSERT_EQ(r->rows.size(), sampleRows().size());
        EXPECT_EQ(r->rows.at(1).name(), c.expectedName);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
        EXPECT_EQ(bytes(file), fileBytes);
        EXPECT_EQ(bytes(file + QString::fromUtf8(c.journal)), journalBytes);
        // The working copy must be back in the default delete journal mode, not left in WAL.
        EXPECT_EQ(smeta().scalar(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
    }
}
