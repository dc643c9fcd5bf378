// The window's export and the command line's export of the same document
// write the same sheets.
#include "core/CliSupport.h"
#include "core/catalogue/RateCatalogue.h"
#include "core/coefficients/CoefficientSet.h"
#include "core/data/SqliteDatabase.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"
#include "office/Workbook.h"
#include "ui/UiTestSupport.h"
#include "ui/estimate/EstimateModel.h"
#include "ui/estimate/EstimateTab.h"
#include "ui/output/Ks2ActDialog.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>

using namespace ruvo;

namespace {

// Stands in for the desktop's viewer: the window's "export to spreadsheet"
// opens its file, and a test must not start a spreadsheet program.
class OpenedFiles : public QObject
{
    Q_OBJECT
public:
    // Registered as the handler for the file scheme, so opening a local file through
    // QDesktopServices calls open here instead of starting a spreadsheet program.
    OpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // Unregistered on destruction so later tests get the default handler back.
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    // Filled by open, one entry per file the window asked to open, in call order.
    QStringList paths;

public slots:
    // toLocalFile turns the URL into a path that the tests compare with the expected file names.
    void open(const QUrl &url) { paths << url.toLocalFile(); }
};

// Every cell's text and formula, and the merges, of two sheets.
void expectSameSheets(const QString &windowFile, const QString &cliFile)
{
    office::Workbook a;
    a.load(windowFile);
    office::Workbook b;
    b.load(cliFile);
    // Only the first sheet of each workbook is compared.
    const office::Worksheet &s = *a.sheet(0);
    const office::Worksheet &t = *b.sheet(0);
    EXPECT_EQ(s.name(), t.name());
    // Fatal because the loops index both sheets by the first sheet's bounds; in this helper it
    // returns early and skips the cell and merge checks.
    ASSERT_EQ(s.lastRow(), t.lastRow());
    ASSERT_EQ(s.lastColumn(), t.lastColumn());
    int differences = 0;
    // The limit is checked per row, so a row with 7 differing cells reports all 7 before the loop
    // stops at the next row.
    for (int r = 1; r <= s.lastRow() && differences < 5; ++r) {
        for (int c = 1; c <= s.lastColumn(); ++c) {
            // Text and formula are both compared, so matching shown values with different formulas
            // still fail.
            if (s.text(r, c) != t.text(r, c) || s.formula(r, c) != t.formula(r, c)) {
                ++differences;
                ADD_FAILURE() << "row " << r << " column " << c << ": window \""
                              << s.text(r, c).toStdString() << "\" "
                              << s.formula(r, c).toStdString() << ", command line \""
                              << t.text(r, c).toStdString() << "\" "
                              << t.formula(r, c).toStdString();
            }
        }
    }
    // Merged ranges are compared only after the cell loop ends.
    EXPECT_EQ(s.mergedRanges(), t.mergedRanges());
}

// A saved document with two rates that have resources, a customer and a
// contractor from the registry whose legal data follow their names.
struct Exporting : test::MainWindowFixture
{
    // The legal-data settings are written before the window starts, so the window reads them at
    // its start.
    Exporting()
        : test::MainWindowFixture(QSize(1300, 900), [](const WorkPaths &p) {
              p.ensureFolders();
              IniFile ini(p.iniFile());
              settings::customerLegal.legalData.write(ini, true);
              settings::contractorLegal.legalData.write(ini, true);
          })
    {
        SqliteDatabase &people = databases->parties().db();
        people.exec(QStringLiteral("INSERT INTO customer (fio, email, phone, note) VALUES "
                                   "('ООО `Ромашка`', 'zakaz@romashka.example', "
                                   "'+7 900 111-22-33', 'ИНН 7101000001, г.Тула')"));
        people.exec(QStringLiteral("INSERT INTO contractor (shotname) VALUES ('ИП Сидоров')"));
        // The contractor's ИНН lies in the cash book's requisite table, keyed by the id read back
        // from the contractor table's first row.
        databases->cashBook().db().exec(
            QStringLiteral("INSERT INTO requisite (id, note) VALUES (?, 'ИНН 710200000002')"),
            {people.query(QStringLiteral("SELECT id FROM contractor"))
                 .value(0, QStringLiteral("id"))});

        // Quantities, prices and norms use a decimal comma, as the user would type them.
        addRate(QStringLiteral("1-1-1"), QStringLiteral("10"),
                {{QStringLiteral("Мешки для мусора"), QStringLiteral("шт"), QStringLiteral("12,5"),
                  QStringLiteral("0,2")},
                 {QStringLiteral("Разнорабочий"), QStringLiteral("чел.-ч"), QStringLiteral("350"),
                  QStringLiteral("0,35")}});
        // The second rate has a single resource whose norm is left empty.
        addRate(
            QStringLiteral("1-1-3"), QStringLiteral("2,5"),
            {{QStringLiteral("Шпатель"), QStringLiteral("шт"), QStringLiteral("180"), QString()}});
        // The typed name has double quotes where the stored name has backticks; the export check
        // still expects the stored note after the typed name.
        window->findChild<QComboBox *>(QStringLiteral("ComboBoxZakaz"))
            ->setEditText(QStringLiteral("ООО \"Ромашка\""));
        window->findChild<QComboBox *>(QStringLiteral("ComboBoxPodryad"))
            ->setEditText(QStringLiteral("ИП Сидоров"));
    }

    // Transfers a rate of the catalogue with `resources` (name, unit, price, norm).
    void addRate(const QString &number, const QString &quantity,
                 const QList<QStringList> &resources)
    {
        // The starter rates have no key of their own; imported ones do.
        databases->catalogue().db().exec(QStringLiteral("UPDATE price1 SET rec=? WHERE edras=?"),
                                         {QStringLiteral("key ") + number, number});
        RateCatalogue cat;
        // Finds the catalogue row with this number; its resources are inserted with ras set to the
        // row's new key, then the row is transferred with the resurs1 table, and only the first
        // match is used.
        for (const CatalogueRow &r : cat.read(databases->catalogue().db()).rows) {
            if (r.edras != number)
                continue;
            for (const QStringList &res : resources)
                databases->catalogue().db().exec(
                    QStringLiteral("INSERT INTO resurs1 (name, edizm, cena, norma, ras) VALUES "
                                   "(?, ?, ?, ?, ?)"),
                    {res.at(0), res.at(1), res.at(2), res.at(3), r.rec});
            window->estimateTab()->transferFromCatalogue(r, QStringLiteral("resurs1"));
            break;
        }
        EstimateModel *m = window->estimateTab()->model();
        // The transferred row is the grid's current row, and the quantity is set on it.
        const int row = window->estimateTab()->grid().currentRow();
        m->setData(m->index(row, colKolvoDoc), quantity, Qt::EditRole);
    }
};

TEST(DocumentExport, WindowAndCommandLineWriteTheSameSheets)
{
    Exporting w;
    OpenedFiles opened;
    auto *templateBox = w.window->findChild<QComboBox *>(QStringLiteral("ComboBoxShablon"));
    const QString file = w.dir.filePath(QStringLiteral("Sm/Ромашка.sim"));
    struct Case
    {
        int templateIndex;
        QString name;
    };
    // Template index 0 writes the plain name, 1 adds " КП", 2 adds " Локальная", next to the
    // document in Sm.
    const Case cases[] = {{0, QStringLiteral("Ромашка.xlsx")},
                          {1, QStringLiteral("Ромашка КП.xlsx")},
                          {2, QStringLiteral("Ромашка Локальная.xlsx")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.templateIndex);
        templateBox->setCurrentIndex(c.templateIndex);
        // The scripted answer goes to saveDocumentAs's file dialog; the same path each pass
        // overwrites the file with the current template.
        w.prompts.answerFileName(file);
        ASSERT_TRUE(w.window->saveDocumentAs().succeeded());

        // Cleared so that exactly one open request counts for this export.
        opened.paths.clear();
        w.window->exportDocument(MainWindow::ExportAction::Excel);
        ASSERT_EQ(opened.paths.size(), 1) << w.prompts.messages().join(u'\n').toStdString();
        EXPECT_EQ(opened.paths.first(), w.dir.filePath(QStringLiteral("Sm/")) + c.name);

        const QString cliFile = w.dir.filePath(QStringLiteral("cli.xlsx"));
        const test::CliRun r
            = test::runCli({QStringLiteral("--workdir"), w.dir.path(), QStringLiteral("export"),
                            file, QStringLiteral("--out"), cliFile});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        expectSameSheets(opened.paths.first(), cliFile);

        office::Workbook book;
        book.load(opened.paths.first());
        const office::Worksheet &s = *book.sheet(0);
        // Column 3 is where the parties and the resources are expected to appear.
        QStringList texts;
        for (int row = 1; row <= s.lastRow(); ++row)
            texts << s.text(row, 3);
        // The parties with their legal data, in the window's sheet as in the
        // command line's, which reads them from the file's copies.
        if (c.templateIndex != 2) {
            EXPECT_TRUE(texts.contains(QStringLiteral("ИП Сидоров, ИНН 710200000002")));
            EXPECT_TRUE(texts.contains(QStringLiteral("ООО \"Ромашка\", ИНН 7101000001, г.Тула")));
        } else {
            // The local estimate lists each rate's resources under it.
            for (const char *resource : {"Мешки для мусора", "Разнорабочий", "Шпатель"})
                EXPECT_TRUE(texts.contains(QString::fromUtf8(resource))) << resource;
        }
    }
    // Estimate, offer and local estimate of the document lie side by side.
    EXPECT_EQ(QDir(w.paths.sm()).entryList({QStringLiteral("*.xlsx")}, QDir::Files).size(), 3);

    // The file records whether the legal data follow the names (rows 43, 44).
    SqliteDatabase saved;
    saved.openReadOnly(file);
    const QueryResult p = saved.query(QStringLiteral("SELECT name, value FROM parametrs"));
    ASSERT_GE(p.size(), 44);
    // Both legal-data settings were written true before the start, so both recorded rows are
    // expected to hold -1.
    EXPECT_EQ(
        p.rows.at(42),
        (QStringList {QStringLiteral("ZakazAndObject.CheckBoxUridDan"), QStringLiteral("-1")}));
    EXPECT_EQ(p.rows.at(43),
              (QStringList {QStringLiteral("PodryadList.CheckBoxUridDan"), QStringLiteral("-1")}));
}

// The estimate, the act, the KS-2 act, the offer and the local estimate of
// one saved document, exported one after the other from the window, lie
// side by side: none replaces the estimate's sheet.
TEST(DocumentExport, EveryKindOfTheDocumentGoesToAFileOfItsOwn)
{
    Exporting w;
    OpenedFiles opened;
    auto *kindBox = w.window->findChild<QComboBox *>(QStringLiteral("ComboBox3"));
    auto *templateBox = w.window->findChild<QComboBox *>(QStringLiteral("ComboBoxShablon"));
    ASSERT_TRUE(kindBox && templateBox);
    w.prompts.answerFileName(w.dir.filePath(QStringLiteral("Sm/Ромашка.sim")));
    // Saved once; every export below comes from this one file.
    ASSERT_TRUE(w.window->saveDocumentAs().succeeded());

    struct Case
    {
        int kind;
        int templateIndex;
        QString name;
        QString sheet;
    };
    // Kind 0 with templates 0, 1 and 2, kind 1 and kind 2 are exported in this order, so the KS-2
    // and act sheets come before the offer and the local estimate.
    const Case cases[] = {
        {0, 0, QStringLiteral("Ромашка.xlsx"), QStringLiteral("СМЕТА")},
        {2, 0, QStringLiteral("Ромашка КС-2.xlsx"), QStringLiteral("АКТ КС-2")},
        {1, 0, QStringLiteral("Ромашка Акт.xlsx"), QStringLiteral("АКТ")},
        {0, 1, QStringLiteral("Ромашка КП.xlsx"), QStringLiteral("Коммерческое предложение")},
        {0, 2, QStringLiteral("Ромашка Локальная.xlsx"), QStringLiteral("СМЕТА")},
    };
    QList<QByteArray> written;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        kindBox->setCurrentIndex(c.kind);
        emit kindBox->activated(c.kind);
        if (c.kind == 2) {
            // Kind 2 is expected to bring up the KS-2 act dialog; accepting it lets the export go
            // on.
            ASSERT_TRUE(w.window->ks2ActDialog());
            w.window->ks2ActDialog()->accept();
        }
        templateBox->setCurrentIndex(c.templateIndex);
        emit templateBox->activated(c.templateIndex);

        opened.paths.clear();
        w.window->exportDocument(MainWindow::ExportAction::Excel);
        ASSERT_EQ(opened.paths.size(), 1) << w.prompts.messages().join(u'\n').toStdString();
        EXPECT_EQ(opened.paths.first(), w.dir.filePath(QStringLiteral("Sm/")) + c.name);
        QFile f(opened.paths.first());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The bytes of each export are kept to check afterwards that no later export overwrote it.
        written << f.readAll();
    }
    // Every file still holds the document it was made as.
    for (qsizetype i = 0; i < written.size(); ++i) {
        const QString path = w.dir.filePath(QStringLiteral("Sm/")) + cases[i].name;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(f.readAll(), written.at(i)) << path.toStdString();
        office::Workbook book;
        book.load(path);
        EXPECT_EQ(book.sheet(0)->name(), cases[i].sheet);
    }
    // Five cases must leave exactly five spreadsheets, so none shares a file with another.
    EXPECT_EQ(QDir(w.paths.sm()).entryList({QStringLiteral("*.xlsx")}, QDir::Files).size(),
              qsizetype(std::size(cases)));
}

// The total and its words in the window are the command line's for the same
// file, whatever coefficients the document carries.
TEST(DocumentExport, WindowAndCommandLineShowTheSameTotals)
{
    Exporting w;
    struct Case
    {
        const char *what;
        // Each pair names a suffix and a value: "1" with "1,15" ticks CheckBox1 and sets SpinBox1
        // to 1,15.
        QList<std::pair<const char *, const char *>> checked; // check box, value
        Coefficient::VatMode vat;
    };
    const Case cases[] = {
        {"plain", {}, Coefficient::VatMode::Included},
        {"increase and overheads, VAT added",
         {{"1", "1,15"}, {"7", "10"}, {"8", "20"}},
         Coefficient::VatMode::AddedOnTop},
        {"discounts on works and materials, VAT included",
         {{"5", "7,5"}, {"6", "3"}, {"8", "22"}},
         Coefficient::VatMode::Included},
        {"every ready coefficient, VAT added",
         {{"1", "1,1"},
          {"2", "1,05"},
          {"3", "1,2"},
          {"4", "0,9"},
          {"5", "5"},
          {"6", "10"},
          {"7", "14"},
          {"8", "22"}},
         Coefficient::VatMode::AddedOnTop},
    };
    const QString file = w.dir.filePath(QStringLiteral("Sm/итоги.sim"));
    auto *total = w.window->findChild<QLineEdit *>(QStringLiteral("Edit5"));
    auto *words = w.window->findChild<QLabel *>(QStringLiteral("LabelInWord"));
    ASSERT_TRUE(total && words);
    QStringList seen;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SqliteDatabase &db = w.databases->estimate().db();
        // Reset before each case so the boxes ticked in the previous case do not carry over.
        CoefficientSet::restoreDefault(db);
        for (const auto &[box, value] : c.checked) {
            CoefficientSet::setChecked(db, QStringLiteral("CheckBox") + QLatin1String(box), true);
            CoefficientSet::setValue(db, QStringLiteral("SpinBox") + QLatin1String(box),
                                     QString::fromUtf8(value));
        }
        CoefficientSet::setVatMode(db, c.vat);
        // Recomputed so the total field and its words reflect the new coefficients before the file
        // is saved.
        w.window->computeTotals();
        w.prompts.answerFileName(file);
        ASSERT_TRUE(w.window->saveDocumentAs().succeeded());

        const test::CliRun r = test::runCli(
            {QStringLiteral("--workdir"), w.dir.path(), QStringLiteral("totals"), file});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QJsonObject json = r.json();
        EXPECT_EQ(json.value(QStringLiteral("total_text")).toString(), total->text());
        EXPECT_EQ(json.value(QStringLiteral("words")).toString(), words->text());
        // The numeric total is compared exactly, as a double, with the session's.
        EXPECT_EQ(json.value(QStringLiteral("total")).toDouble(), w.session->totals().total);
        // Each case must give a total text not seen in an earlier case; a repeat means the
        // coefficients had no effect on the total.
        EXPECT_FALSE(seen.contains(total->text())) << "the coefficients did not reach the total";
        seen << total->text();
    }
}

} // namespace

#include "DocumentExportTest.moc"
