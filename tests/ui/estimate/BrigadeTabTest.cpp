// The brigade tab in the main window: prices for the crew, the income, the
// modes with the catalogue, and the brigade sheet agreeing with the tab.
#include "ui/estimate/BrigadeTab.h"
#include "core/CliSupport.h"
#include "core/catalogue/RateCatalogue.h"
#include "core/coefficients/CoefficientSet.h"
#include "core/coefficients/DocumentCoefficients.h"
#include "core/common/NumberText.h"
#include "core/data/SqliteDatabase.h"
#include "office/DocumentConverter.h"
#include "office/Workbook.h"
#include "office/Worksheet.h"
#include "ui/UiTestSupport.h"
#include "ui/catalogue/CataloguePanel.h"
#include "ui/estimate/BrigadeModel.h"
#include "ui/estimate/EstimateModel.h"
#include "ui/estimate/EstimateTab.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <cmath>

using namespace ruvo;

namespace {

// Registers itself as the handler for file URLs, so an export that opens its result lands in paths
// instead of starting an external program. It must exist before the export, and the destructor
// unregisters the handler.
class OpenedSheets : public QObject
{
    Q_OBJECT
public:
    OpenedSheets() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedSheets() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QStringList paths;

public slots:
    void open(const QUrl &url) { paths << url.toLocalFile(); }
};

// Two starter rates in the estimate, with keys the catalogue can find.
struct BrigadeWindow : test::MainWindowFixture
{
    BrigadeWindow()
    {
        addRate(QStringLiteral("1-1-1"), QStringLiteral("3"));
        addRate(QStringLiteral("1-1-3"), QStringLiteral("2"));
        tabs = window->findChild<QTabWidget *>(QStringLiteral("TabControl1"));
        brigade = window->findChild<BrigadeTab *>();
    }

    // Sets rec of the catalogue row whose edras equals number to "key " plus number, then
    // transfers the first matching catalogue row to the estimate. Its quantity is set on the
    // grid's current row, which is taken as the row just transferred.
    void addRate(const QString &number, const QString &quantity)
    {
        databases->catalogue().db().exec(QStringLiteral("UPDATE price1 SET rec=? WHERE edras=?"),
                                         {QStringLiteral("key ") + number, number});
        RateCatalogue cat;
        for (const CatalogueRow &r : cat.read(databases->catalogue().db()).rows) {
            if (r.edras == number) {
                window->estimateTab()->transferFromCatalogue(r, QStringLiteral("resurs1"));
                break;
            }
        }
        EstimateModel *m = window->estimateTab()->model();
        const int row = window->estimateTab()->grid().currentRow();
        m->setData(m->index(row, colKolvoDoc), quantity, Qt::EditRole);
    }

    // Reads a line edit of that name if there is one, and otherwise a label.
    QString text(const char *name) const
    {
        if (auto *e = window->findChild<QLineEdit *>(QString::fromLatin1(name)))
            return e->text();
        return window->findChild<QLabel *>(QString::fromLatin1(name))->text();
    }
    // Reads the session's brigade rows, not the view, so it shows what the model computed.
    QString cell(int row, int column) const { return session->brigadeRows().at(row).cell(column); }
    // Goes through the model's setData like a typed edit and returns whether the model accepted
    // the value.
    bool edit(int row, int column, const QString &value)
    {
        BrigadeModel *m = brigade->model();
        return m->setData(m->index(row, column), value, Qt::EditRole);
    }

    QTabWidget *tabs = nullptr;
    BrigadeTab *brigade = nullptr;
};

// Whether a sheet holds `value` as a number somewhere.
bool sheetHolds(const QString &path, double value)
{
    // Scans every cell of the first sheet, with rows and columns counted from 1, and accepts a
    // number within half a kopeck of value.
    office::Workbook book;
    book.load(path);
    const office::Worksheet &s = *book.sheet(0);
    for (int r = 1; r <= s.lastRow(); ++r) {
        for (int c = 1; c <= s.lastColumn(); ++c) {
            bool ok = false;
            const double v = s.value(r, c).toDouble(&ok);
            if (ok && std::abs(v - value) < 0.005)
                return true;
        }
    }
    return false;
}

qint64 kopecks(double v)
{
    // Rounds half away from zero to two decimals and counts hundredths, so 62.995 becomes 6300.
    // Money then compares as whole numbers, without floating-point noise.
    return std::llround(roundHalfAway(v, 2) * 100);
}

// The first row at or below `from` whose column `column` reads `text`; 0 when none.
int rowWith(const office::Worksheet &s, int column, const QString &text, int from = 1)
{
    for (int r = from; r <= s.lastRow(); ++r)
        if (s.text(r, column).trimmed() == text)
            return r;
    return 0;
}

// The customer's document has a work discount, VAT on top and materials;
// none of them is the crew's.
void giveTheCustomerHisChain(BrigadeWindow &w)
{
    // Five tiles at 100 each become materials. The work discount is switched on and VAT is added
    // on top, so the customer's total moves away from the plain works sum.
    w.databases->estimate().db().exec(QStringLiteral(
        "INSERT INTO materials (namemat, kolvo, price) values ('Плитка', '5', '100')"));
    w.session->coefficients()->apply([](SqliteDatabase &db) {
        for (const Coefficient &k : CoefficientSet::readAll(db))
            if (k.title.startsWith(QStringLiteral("Скидка на работы")))
                CoefficientSet::setChecked(db, k.checkBox, true);
        CoefficientSet::writeVatSwitch(db, Coefficient::VatMode::AddedOnTop, true);
    });
}

// The crew's sheet agrees with the tab: each row's crew price and sum, the
// crew's total of «Стоимость для бригады» and the income of «Доход», and
// nothing of the customer's chain.
void expectTheCrewsSheet(const BrigadeWindow &w, const QString &path)
{
    office::Workbook book;
    book.load(path);
    const office::Worksheet &s = *book.sheet(0);
    EXPECT_EQ(s.name(), QStringLiteral("Для бригады"));
    EXPECT_GT(rowWith(s, 1, QStringLiteral("Для бригады")), 0);
    const QList<BrigadeRow> &rows = w.session->brigadeRows();
    ASSERT_FALSE(rows.isEmpty());
    // The first crew row is found by its name in column 2, and the following rows must follow it
    // one by one. Column 9 holds the price and column 10 the sum.
    const int first = rowWith(s, 2, rows.first().name().trimmed());
    ASSERT_GT(first, 0);
    double added = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const int r = first + int(i);
        SCOPED_TRACE(rows.at(i).name().toStdString());
        EXPECT_EQ(kopecks(s.value(r, 9).toDouble()), kopecks(parseNumber(rows.at(i).price())));
        EXPECT_EQ(kopecks(s.value(r, 10).toDouble()), kopecks(parseNumber(rows.at(i).sum())));
        added += s.value(r, 10).toDouble();
    }
    const double crew = w.session->brigadeTotals().totals.worksSum;
    // The total is searched from the first data row down, and the income from the total down. That
    // keeps the order: rows, crew total, income.
    const int total = rowWith(s, 5, QStringLiteral("Стоимость для бригады"), first);
    ASSERT_GT(total, 0);
    EXPECT_EQ(kopecks(s.value(total, 9).toDouble()), kopecks(crew));
    EXPECT_EQ(kopecks(s.value(total, 9).toDouble()), kopecks(added));
    const int income = rowWith(s, 5, QStringLiteral("Доход"), total);
    ASSERT_GT(income, 0);
    // Income is the customer's works sum minus the crew's works sum.
    EXPECT_EQ(kopecks(s.value(income, 9).toDouble()), kopecks(w.session->totals().worksSum - crew));
    for (int r = 1; r <= s.lastRow(); ++r) {
        for (int c = 1; c <= s.lastColumn(); ++c) {
            const QString t = s.text(r, c);
            // No cell may carry anything from the customer's chain: estimate totals, VAT, discount
            // or the materials.
            for (const char *absent :
                 {"Сметная стоимость", "ВСЕГО", "НДС", "Скидка", "Плитка", "Материалы"})
                EXPECT_FALSE(t.contains(QString::fromUtf8(absent)))
                    << r << ":" << c << " " << absent;
        }
    }
}

} // namespace

TEST(BrigadeTab, PricesIncomeSaveAndTheBrigadeSheet)
{
    BrigadeWindow w;
    ASSERT_TRUE(w.tabs && w.brigade);
    const double clientWorks = w.session->totals().worksSum;
    ASSERT_GT(clientWorks, 0);
    // Tab index 1 is the brigade tab, and index 0 is the estimate.
    w.tabs->setCurrentIndex(1);

    // The rows are not edited from here; the room panel rests.
    EXPECT_FALSE(w.window->estimateTab()->findChild<QToolBar *>()->isEnabled());
    EXPECT_FALSE(w.window->findChild<QWidget *>(QStringLiteral("PanelDocRight"))->isEnabled());
    EXPECT_EQ(w.text("labSumRab"), QStringLiteral("Стоимость для клиента "));
    // The panel under the grid hides and shows from beside the tabs.
    QToolButton *panelButton = w.brigade->panelButton();
    QWidget *panel = w.window->findChild<QWidget *>(QStringLiteral("PanelBrig"));
    ASSERT_TRUE(panelButton->isVisible() && panel->isVisible());
    panelButton->click();
    EXPECT_FALSE(panel->isVisible());
    panelButton->click();
    EXPECT_TRUE(panel->isVisible());

    // Default k 0,7: the starter price 90 gives 63, three of them 189.
    const double price = parseNumber(w.cell(0, colPriceBrigClient));
    EXPECT_EQ(w.cell(0, colKoefBrig), QStringLiteral("0,7"));
    // Brigade prices and sums are shown with no decimals.
    EXPECT_EQ(w.cell(0, colPriceBrig), formatFixed(price * 0.7, 0));
    EXPECT_EQ(w.cell(0, colSumBrig), formatFixed(3 * parseNumber(w.cell(0, colPriceBrig)), 0));
    const BrigadeTotals &t = w.session->brigadeTotals();
    EXPECT_EQ(w.text("EditSumBrig"), format2n(t.totals.worksSum));
    EXPECT_EQ(w.text("CalcLabel"),
              QStringLiteral("Доход: ") + format2n(clientWorks - t.totals.worksSum));
    EXPECT_EQ(w.text("Edit5"), t.totals.totalText);

    // A typed price becomes k; a k of its own on the second position.
    ASSERT_TRUE(w.edit(0, colPriceBrig, QStringLiteral("60")));
    // A typed price sets k to price divided by the client price; with the starter price of 90, the
    // value 60 gives 0,67.
    const QString k0 = formatFixed(60 / price, 2);
    EXPECT_EQ(w.cell(0, colKoefBrig), k0);
    // A k typed with a dot is accepted and shown with a comma.
    ASSERT_TRUE(w.edit(1, colKoefBrig, QStringLiteral("0.5")));
    EXPECT_EQ(w.cell(1, colKoefBrig), QStringLiteral("0,5"));
    EXPECT_TRUE(w.text("CalcLabel").startsWith(QStringLiteral("Доход:  ")));
    const QString brigadeTotal = w.text("Edit5");
    EXPECT_EQ(brigadeTotal, w.session->brigadeTotals().totals.totalText);
    // Two positions with their own k give a crew total that differs from the customer's.
    EXPECT_NE(brigadeTotal, w.session->totals().totalText);

    // The sheet made from this tab is the brigade's, with the tab's total.
    OpenedSheets opened;
    // Exporting while the brigade tab is open opens exactly one file, named with ". Бригада", and
    // leaves the tab in place.
    w.window->exportDocument(MainWindow::ExportAction::Excel);
    ASSERT_EQ(opened.paths.size(), 1) << w.prompts.messages().join(u'\n').toStdString();
    EXPECT_TRUE(
        QFileInfo(opened.paths.first()).fileName().endsWith(QStringLiteral(". Бригада.xlsx")));
    EXPECT_TRUE(sheetHolds(opened.paths.first(), w.session->brigadeTotals().totals.total));
    EXPECT_EQ(w.tabs->currentIndex(), 1);

    // Saving goes back to the estimate; the file keeps each row's k.
    const QString file = w.dir.filePath(QStringLiteral("Sm/бригада.sim"));
    // Supplies the path the Save As prompt will return.
    w.prompts.answerFileName(file);
    ASSERT_TRUE(w.window->saveDocumentAs().succeeded());
    EXPECT_EQ(w.tabs->currentIndex(), 0);
    EXPECT_FALSE(panelButton->isVisible());
    EXPECT_EQ(w.text("labSumRab"), QStringLiteral("Стоимость работ"));
    EXPECT_TRUE(w.window->estimateTab()->findChild<QToolBar *>()->isEnabled());
    // The command-line totals with --brigade must give the tab's total text from the saved file
    // alone, which shows that each row's k was stored.
    const test::CliRun r
        = test::runCli({QStringLiteral("--workdir"), w.dir.path(), QStringLiteral("totals"), file,
                        QStringLiteral("--brigade")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.json().value(QStringLiteral("total_text")).toString(), brigadeTotal);
}

TEST(BrigadeTab, ModesFollowTheCatalogue)
{
    BrigadeWindow w;
    w.tabs->setCurrentIndex(1);
    auto *byRates = w.window->findChild<QRadioButton *>(QStringLiteral("RadioButtonRasBrig"));
    auto *factor = w.window->findChild<QLineEdit *>(QStringLiteral("EditKoefBrig"));
    auto *prices2 = w.window->findChild<QToolButton *>(QStringLiteral("tabPrice2"));
    ASSERT_TRUE(byRates && factor && prices2);

    // "Расценки": the catalogue fills its brigade prices and shows them.
    byRates->click();
    EXPECT_FALSE(factor->isEnabled());
    EXPECT_EQ(prices2->text(), QStringLiteral("Для бригады"));
    const QString link = w.databases->catalogue().db().scalar(
        QStringLiteral("SELECT link FROM price1 WHERE rec='key 1-1-1'"));
    EXPECT_FALSE(link.isEmpty());
    EXPECT_EQ(w.cell(0, colPriceBrig), link);

    // The catalogue's own switch takes the tab back to "Коэффициент".
    auto *catalogueSwitch = w.window->findChild<CataloguePanel *>()->findChild<QAction *>(
        QStringLiteral("spdRasBrig"));
    ASSERT_TRUE(catalogueSwitch);
    // Triggering the catalogue's action brings back the Коэффициент mode, and k returns to the
    // default 0,7.
    catalogueSwitch->trigger();
    EXPECT_TRUE(factor->isEnabled());
    EXPECT_TRUE(
        w.window->findChild<QRadioButton *>(QStringLiteral("RadioButtonKoefBrig"))->isChecked());
    EXPECT_EQ(prices2->text(), QStringLiteral("Расценки 2"));
    EXPECT_EQ(w.cell(0, colKoefBrig), QStringLiteral("0,7"));
}

// From the brigade tab the export is the crew's sheet, in a file of its own
// beside the customer's estimate, and so is the PDF made from it.
TEST(BrigadeTab, ExportAndPdfAreTheCrewsSheet)
{
    BrigadeWindow w;
    giveTheCustomerHisChain(w);
    // Saving first gives the exports a base name, бригада, and the first export from the estimate
    // tab makes the customer's file.
    const QString file = w.dir.filePath(QStringLiteral("Sm/бригада.sim"));
    w.prompts.answerFileName(file);
    ASSERT_TRUE(w.window->saveDocumentAs().succeeded());
    OpenedSheets opened;
    w.window->exportDocument(MainWindow::ExportAction::Excel);
    ASSERT_EQ(opened.paths.size(), 1) << w.prompts.messages().join(u'\n').toStdString();
    const QString customers = opened.paths.takeFirst();
    // The customer pays the discount and the VAT on the works and the materials.
    EXPECT_NE(kopecks(w.session->totals().total), kopecks(w.session->totals().worksSum));

    w.tabs->setCurrentIndex(1);
    // A k of the crew's own on one row, so that the crew's sheet has to follow the tab, not the
    // defaults.
    ASSERT_TRUE(w.edit(1, colKoefBrig, QStringLiteral("0,55")));
    w.window->exportDocument(MainWindow::ExportAction::Excel);
    ASSERT_EQ(opened.paths.size(), 1) << w.prompts.messages().join(u'\n').toStdString();
    const QString crews = opened.paths.takeFirst();
    EXPECT_EQ(QFileInfo(crews).fileName(), QStringLiteral("бригада. Бригада.xlsx"));
    EXPECT_EQ(QFileInfo(customers).fileName(), QStringLiteral("бригада.xlsx"));
    EXPECT_TRUE(QFileInfo::exists(customers));
    expectTheCrewsSheet(w, crews);
    EXPECT_EQ(w.text("EditSumBrig"), format2n(w.session->brigadeTotals().totals.worksSum));

    if (office::DocumentConverter::program().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    // Removing the crew's sheet first means the later check of it proves that the PDF export wrote
    // it again.
    QFile::remove(crews);
    w.window->exportDocument(MainWindow::ExportAction::Pdf);
    QElapsedTimer t;
    t.start();
    // Conversion runs while the window reports itself busy. Events are pumped in 20 ms slices, for
    // at most 180 seconds.
    while (w.window->isBusy() && t.elapsed() < 180000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(w.window->isBusy());
    ASSERT_EQ(opened.paths.size(), 1) << w.prompts.messages().join(u'\n').toStdString();
    const QString pdf = opened.paths.first();
    EXPECT_EQ(QFileInfo(pdf).fileName(), QStringLiteral("бригада. Бригада.pdf"));
    expectTheCrewsSheet(w, crews);
    QPdfDocument doc;
    ASSERT_EQ(doc.load(pdf), QPdfDocument::Error::None);
    QString text;
    // Gathers the text of every page, so the checks see the whole document.
    for (int p = 0; p < doc.pageCount(); ++p)
        text += doc.getAllText(p).text();
    EXPECT_TRUE(text.contains(QStringLiteral("Стоимость для бригады"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Доход")));
    EXPECT_FALSE(text.contains(QStringLiteral("Сметная стоимость")));
    EXPECT_FALSE(text.contains(QStringLiteral("НДС")));
}

#include "BrigadeTabTest.moc"
