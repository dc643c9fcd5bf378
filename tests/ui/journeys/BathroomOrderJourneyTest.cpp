// A bathroom order from an empty folder to the crew, through the windows
// only, then the program started again over the same folder.

#include "ui/journeys/JourneySupport.h"

#include "core/common/AmountInWords.h"
#include "core/output/InvoiceTemplate.h"
#include "office/DocxDocument.h"
#include "ui/cash/CashBookWindow.h"
#include "ui/catalogue/CatalogueModel.h"
#include "ui/catalogue/CataloguePanel.h"
#include "ui/catalogue/EstimateMaterialsModel.h"
#include "ui/catalogue/MaterialsListPanel.h"
#include "ui/estimate/BrigadeTab.h"
#include "ui/estimate/EstimateModel.h"
#include "ui/estimate/EstimateTab.h"
#include "ui/output/ContractWindow.h"
#include "ui/output/InvoiceWindow.h"
#include "ui/output/Ks2ActDialog.h"
#include "ui/parties/ContractorsWindow.h"
#include "ui/parties/CustomersWindow.h"
#include "ui/rooms/RoomPanel.h"
#include "ui/rooms/RoomSchemeEditor.h"
#include "ui/rooms/SchemeFrame.h"
#include "ui/rooms/WallFrame.h"
#include "ui/stock/WarehouseWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

using namespace ruvo;
using namespace ruvo::test;
using Q = SchemeQuantity;

namespace {

// Names typed into the windows and later looked for in the pickers, the documents and the reopened
// session. kFloorTile is the name the warehouse and materials checks search by.
const QString kCustomer = QStringLiteral("Петров Сергей");
const QString kObject = QStringLiteral("Квартира на Садовой");
const QString kContractor = QStringLiteral("ИП Соколов");
const QString kFloorTile = QStringLiteral("Плитка напольная керамическая 33x33");

// Adds helpers for driving the main window the way a user does: picking from combo boxes, taking
// rates from the catalogue, typing quantities, and reading back every figure as text, so the
// session before and after a restart can be compared.
struct Bathroom : Program
{
    QComboBox *box(const char *name) { return control<QComboBox>(name); }
    void pick(const char *picker, const QString &text)
    {
        QComboBox *b = box(picker);
        const int i = b->findText(text);
        ASSERT_GE(i, 0) << picker << " does not list " << text.toStdString();
        b->setCurrentIndex(i);
        // setCurrentIndex emits no activated signal, which only a user's pick sends; emitting it
        // makes the window react as it would to a click.
        emit b->activated(i);
    }
    EstimateTab *tab() { return window->estimateTab(); }
    EstimateGrid &grid() { return tab()->grid(); }
    CataloguePanel *catalogue() { return window->cataloguePanel(); }
    RoomPanel *rooms()
    {
        return window->findChild<RoomPanel *>(QStringLiteral("LinkShemFrameForm"));
    }
    QWidget *coefficients() { return control<QGroupBox>("KoefBox"); }

    // A double click on a rate of the catalogue: its kind first, then the rate.
    void takeRate(const QString &number)
    {
        // The part before the first hyphen is the kind, e.g. "5-2-1" gives "5". Requiring "5 " or
        // "5." at the start keeps "5" from matching a kind such as "51".
        const QString kind = number.section(u'-', 0, 0);
        for (int i = 0; i < catalogue()->kindList()->count(); ++i) {
            if (catalogue()->kindList()->itemText(i).startsWith(kind + u' ')
                || catalogue()->kindList()->itemText(i).startsWith(kind + u'.')) {
                catalogue()->kindList()->setCurrentIndex(i);
                emit catalogue()->kindList()->activated(i);
                break;
            }
        }
        // Once the kind is activated, the model shows that kind's rows. The row whose edras equals
        // the full number is selected and transferred, as a double click would do. ADD_FAILURE
        // lets the caller go on after a miss.
        const QList<CatalogueRow> &rows = catalogue()->model()->rows();
        for (int r = 0; r < rows.size(); ++r) {
            if (rows.at(r).edras == number) {
                catalogue()->selectRow(r);
                catalogue()->transferCurrentRate();
                return;
            }
        }
        ADD_FAILURE() << "the catalogue shows no rate " << number.toStdString();
    }
    // The row of the grid that holds the rate.
    int rowOfRate(const QString &number)
    {
        // Returns -1 when no row holds the number; callers assert on it or pass it on.
        for (int r = 0; r < grid().rowCount(); ++r)
            if (grid().row(r).cell(colNumRasDoc) == number)
                return r;
        return -1;
    }
    void typeQuantity(int row, const QString &quantity)
    {
        EstimateModel *m = tab()->model();
        // The quantity goes in through setData with EditRole, as the grid's editor would put it,
        // in decimal-comma form; a refused edit fails the test.
        ASSERT_TRUE(m->setData(m->index(row, colKolvoDoc), quantity, Qt::EditRole));
    }
    // The list under the "Материалы" tab of the catalogue.
    QList<EstimateMaterial> materials()
    {
        // The tab is clicked first, as a user would, before the rows are read from the model.
        catalogue()->materialsTab()->click();
        QList<EstimateMaterial> out;
        EstimateMaterialsModel *m = catalogue()->materialsModel();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->row(r);
        return out;
    }
    // Every figure a user reads off the document: the totals, the words,
    // the rows, the materials, the parties, the crew's view.
    QStringList figures()
    {
        // Each entry is "name=value" or a row joined with '|', so a mismatch between two lists
        // points straight at the figure that differs.
        QStringList out;
        for (const char *name : {"Edit5", "Edit6", "Edit4", "LabelInWord", "NumericSmeta"})
            out << QString::fromLatin1(name) + u'=' + text(name);
        for (const char *name : {"ComboBoxZakaz", "ComboBoxObject", "ComboBoxPodryad"})
            out << QString::fromLatin1(name) + u'=' + box(name)->currentText();
        for (int r = 0; r < grid().rowCount(); ++r) {
            const EstimateRow &row = grid().row(r);
            out << row.rateNumber() + u'|' + row.name() + u'|' + row.unit() + u'|' + row.quantity()
                    + u'|' + row.price() + u'|' + row.sum();
        }
        for (const EstimateMaterial &m : materials())
            out << QStringList {m.name, m.unit, m.quantity, m.price, m.sum, m.note}.join(u'|');
        return out;
    }
};

// Wall frames of scheme 0: lengths and the height, then the door.
void measure(RoomSchemeEditor *editor, double a, double b, double h)
{
    // Only scheme 0 is measured. Lengths go round walls 0 to 3 as a, b, a, b, and the height and
    // the 0.7 × 2 door are set on wall 0. With 2.5, 1.8 and 2.6, the floor is 2.5 × 1.8 = 4.50 and
    // the walls are 2 × (2.5 + 1.8) × 2.6 = 22.36 less the 1.4 door = 20.96.
    SchemeFrame *frame = editor->frame(0);
    const double lengths[] = {a, b, a, b};
    for (int k = 0; k < 4; ++k)
        child<QDoubleSpinBox>(frame->walls().at(k), "LW")->setValue(lengths[k]);
    child<QDoubleSpinBox>(frame->walls().at(0), "LH")->setValue(h);
    child<QDoubleSpinBox>(frame->walls().at(0), "DW1")->setValue(0.7);
    child<QDoubleSpinBox>(frame->walls().at(0), "DH1")->setValue(2);
}

TEST(Journey, BathroomOrderFromAnEmptyFolderToTheCrewAndAfterARestart)
{
    Bathroom p;
    DesktopViewer viewer;
    // Nothing else is meaningful until startup is done; the messages say why if it is not.
    ASSERT_TRUE(p.window->startupDone()) << p.messages().toStdString();

    // --- The customer with the object, and the contractor, typed into their windows.
    p.prompts.answerDialog([&](QDialog &d) {
        auto &w = static_cast<CustomersWindow &>(d);
        child<QLineEdit>(&w, "EditFIO")->setText(kCustomer);
        child<QLineEdit>(&w, "EditPhone")->setText(QStringLiteral("+7 910 555-12-34"));
        w.saveCustomer();
        p.prompts.answerText(kObject);
        w.addObject();
        d.accept();
        return int(QDialog::Accepted);
    });
    p.trigger("spdZakazAndObject");
    p.prompts.answerDialog([&](QDialog &d) {
        child<QLineEdit>(&d, "Edit2")->setText(kContractor);
        child<QLineEdit>(&d, "Edit3")->setText(QStringLiteral("ИП Соколов Иван Петрович"));
        child<QLineEdit>(&d, "Edit8")->setText(QStringLiteral("710200000002"));
        d.accept();
        return int(QDialog::Accepted);
    });
    p.trigger("spdPodryad");
    // Picking the customer must make its single object current in the object picker.
    p.pick("ComboBoxZakaz", kCustomer);
    ASSERT_EQ(p.box("ComboBoxObject")->currentText(), kObject);
    p.pick("ComboBoxPodryad", kContractor);
    // Every queued answer must have been used, so no prompt was skipped.
    EXPECT_EQ(p.prompts.unanswered(), 0);

    // --- The room scheme: 2,5 x 1,8 m, 2,6 m high, a door of 0,7 x 2.
    p.trigger("spdShema");
    RoomSchemeEditor *editor = p.window->roomSchemeEditor();
    ASSERT_TRUE(editor && editor->isVisible());
    // A new scheme gives exactly one tab; the queued text answers the rename prompt.
    child<QToolButton>(editor, "spdNewShem")->click();
    ASSERT_EQ(editor->tabs()->count(), 1);
    p.prompts.answerText(QStringLiteral("Ванная"));
    editor->frame(0)->renameButton()->click();
    measure(editor, 2.5, 1.8, 2.6);
    EXPECT_EQ(p.rooms()->valueBox(Q::FloorArea)->text(), QStringLiteral("4,50"));
    EXPECT_EQ(p.rooms()->valueBox(Q::WallArea)->text(), QStringLiteral("20,96"));
    editor->hide();

    // --- The estimate: a section named after the room, three rates whose
    // quantities come from the scheme, one typed by hand.
    p.grid().selectCell(0, colNameRabDoc);
    p.rooms()->headingButton()->click();
    ASSERT_EQ(p.grid().row(0).name(), QStringLiteral("РАЗДЕЛ 1. ВАННАЯ"));
    p.takeRate(QStringLiteral("1-2-2")); // the old wall tiles off
    // Each value button writes the scheme's quantity into the rate just taken; the bath's single
    // unit is typed by hand instead.
    p.rooms()->valueButton(Q::WallArea)->click();
    p.takeRate(QStringLiteral("5-1-1")); // new wall tiles
    p.rooms()->valueButton(Q::WallArea)->click();
    p.takeRate(QStringLiteral("5-2-1")); // floor tiles
    p.rooms()->valueButton(Q::FloorArea)->click();
    p.takeRate(QStringLiteral("1-4-2")); // the old bath out
    p.typeQuantity(p.rowOfRate(QStringLiteral("1-4-2")), QStringLiteral("1"));
    // Sums are whole rubles, so works adds them up times 100 as kopecks: 6707 + 33536 + 6300 +
    // 1800 = 48343 rubles, or 4834300.
    const struct
    {
        const char *rate;
        const char *quantity;
        const char *sum;
    } positions[] = {
        {"1-2-2", "20,96", "6707"}, // 320 x 20,96 = 6707,2
        {"5-1-1", "20,96", "33536"},
        {"5-2-1", "4,50", "6300"},
        {"1-4-2", "1", "1800"},
    };
    qint64 works = 0;
    for (const auto &pos : positions) {
        SCOPED_TRACE(pos.rate);
        const int r = p.rowOfRate(QString::fromLatin1(pos.rate));
        ASSERT_GE(r, 0);
        EXPECT_EQ(p.grid().row(r).quantity(), QString::fromUtf8(pos.quantity));
        EXPECT_EQ(p.grid().row(r).sum(), QString::fromLatin1(pos.sum));
        works += 100 * QString::fromLatin1(pos.sum).toLongLong();
    }
    // Edit6 shows the works total, which must equal that sum.
    EXPECT_EQ(kopecksOfText(p.text("Edit6")), works);
    // The section closed below its last position.
    child<QAction>(p.tab(), "ToolLastRowDoc")->trigger();
    child<QAction>(p.tab(), "ToolEndRazdel")->trigger();
    const EstimateRow &closing = p.grid().row(p.grid().rowCount() - 1);
    EXPECT_EQ(closing.name().trimmed(), QStringLiteral("Итого по разделу 1"));
    EXPECT_EQ(100 * closing.sum().toLongLong(), works);

    // The tile rates brought their materials, counted from the norms.
    const QList<EstimateMaterial> listed = p.materials();
    ASSERT_FALSE(listed.isEmpty());
    qint64 materials = 0;
    bool floorTile = false;
    for (const EstimateMaterial &m : listed) {
        SCOPED_TRACE(m.name.toStdString());
        // Each material line must be its quantity times its price, rounded to the kopeck.
        EXPECT_EQ(kopecksOfText(m.sum), kopecks(parseNumber(m.quantity) * parseNumber(m.price)));
        materials += kopecksOfText(m.sum);
        floorTile = floorTile || m.name == kFloorTile;
    }
    EXPECT_TRUE(floorTile);
    // Edit4 shows the materials total.
    EXPECT_EQ(kopecksOfText(p.text("Edit4")), materials);

    // --- Overheads and VAT on top, ticked in the coefficient panel.
    child<QCheckBox>(p.coefficients(), "CheckBox7")->click();
    child<QCheckBox>(p.coefficients(), "CheckBox8")->click();
    QRadioButton *onTop = child<QRadioButton>(p.control<QGroupBox>("RadioGroupNDS"), "rbtSumma");
    ASSERT_TRUE(onTop->isVisible());
    onTop->click();
    const double overheadRate = child<QDoubleSpinBox>(p.coefficients(), "SpinBox7")->value();
    const double vatRate = child<QDoubleSpinBox>(p.coefficients(), "SpinBox8")->value();
    ASSERT_GT(overheadRate, 0);
    ASSERT_GT(vatRate, 0);
    // Overheads on the works only, each step to the kopeck.
    const qint64 overheads = kopecks(double(works) / 100 * overheadRate / 100);
    const qint64 beforeVat = works + overheads + materials;
    const qint64 vat = kopecks(double(beforeVat) / 100 * vatRate / 100);
    const qint64 total = beforeVat + vat;
    EXPECT_EQ(kopecksOfText(p.text("Edit5")), total) << p.text("Edit5").toStdString();
    // The words must match the library's own wording of the same total.
    EXPECT_EQ(p.text("LabelInWord"),
              AmountInWords::amountInWords(double(total) / 100, AmountInWords::Ruble));

    // --- Saved into the customer's folder.
    const QString file = p.dir.filePath(QStringLiteral("Sm/Ванная Петров.sim"));
    p.prompts.answerFileName(file);
    p.trigger("spdSaveKak");
    ASSERT_TRUE(QFileInfo::exists(file)) << p.messages().toStdString();
    EXPECT_FALSE(p.session->isModified());

    // --- Every document of the estimate, then the KS-2 act.
    const struct
    {
        int kind;
        int templateIndex;
        const char *suffix;
    } documents[] = {
        {0, 0, ""}, {0, 1, " КП"}, {0, 2, " Локальная"}, {1, 0, " Акт"}, {2, 0, " КС-2"},
    };
    QComboBox *kind = p.box("ComboBox3");
    QComboBox *templates = p.box("ComboBoxShablon");
    for (const auto &doc : documents) {
        SCOPED_TRACE(doc.suffix);
        kind->setCurrentIndex(doc.kind);
        emit kind->activated(doc.kind);
        // Kind 2 opens the KS-2 dialog, which must carry the customer over before it is accepted.
        if (doc.kind == 2) {
            Ks2ActDialog *act = p.window->ks2ActDialog();
            ASSERT_TRUE(act && act->isVisible());
            EXPECT_EQ(child<QComboBox>(act, "ComboBoxZakaz")->currentText(), kCustomer);
            act->accept();
        }
        templates->setCurrentIndex(doc.templateIndex);
        emit templates->activated(doc.templateIndex);
        // Cleared each time so that exactly one opened file per export is counted.
        viewer.paths.clear();
        p.trigger("spdExcel");
        ASSERT_EQ(viewer.paths.size(), 1) << p.messages().toStdString();
        EXPECT_EQ(QFileInfo(viewer.last()).fileName(),
                  QStringLiteral("Ванная Петров") + QString::fromUtf8(doc.suffix) + ".xlsx");
        office::Workbook book;
        book.load(viewer.last());
        const office::Worksheet &s = *book.sheet(0);
        expectEveryLineAddsUp(s);
        // What the window shows for this kind is what the sheet prints.
        const qint64 shown = kopecksOfText(p.text("Edit5"));
        // The grand total printed on the sheet must match what the window shows for that kind;
        // only kinds 0 and 2 must also equal the full total.
        if (doc.kind != 1) { // the act leaves the materials out
            EXPECT_EQ(shown, total);
        }
        EXPECT_EQ(grandTotalKopecks(s, doc.kind == 2, doc.templateIndex), shown);
        EXPECT_TRUE(sheetHasText(s, p.text("LabelInWord"))) << p.text("LabelInWord").toStdString();
        // Template 2 is not required to print the customer.
        if (doc.templateIndex != 2) {
            EXPECT_TRUE(sheetHasText(s, kCustomer));
        }
    }
    // Back to the first kind and template: the total must come back unchanged after the kind
    // switches.
    kind->setCurrentIndex(0);
    emit kind->activated(0);
    templates->setCurrentIndex(0);
    emit templates->activated(0);
    ASSERT_EQ(kopecksOfText(p.text("Edit5")), total);

    // --- The contract with an advance of 35 %, then the invoice for it.
    QString advanceText;
    // The contract must open with the estimate's total. The advance text is read after setting 35
    // % and before produce, which opens the document in the viewer.
    p.prompts.answerDialog([&](QDialog &d) {
        auto &contract = static_cast<ContractWindow &>(d);
        EXPECT_EQ(kopecks(child<QDoubleSpinBox>(&d, "EditSumSmeta")->value()), total);
        child<QSpinBox>(&d, "SpinBoxAvans")->setValue(35);
        advanceText = contract.advanceText();
        contract.produce(ContractWindow::Output::Open);
        return int(QDialog::Accepted);
    });
    viewer.paths.clear();
    p.trigger("spdContract");
    // 35 % of the total, rounded to the kopeck; a total of 100000 kopecks would give 35000.
    const qint64 advance = kopecks(double(total) / 100 * 0.35);
    EXPECT_EQ(kopecksOfText(advanceText), advance);
    ASSERT_EQ(viewer.paths.size(), 1) << p.messages().toStdString();
    {
        office::DocxDocument contract;
        contract.load(viewer.last());
        const QString text = contract.plainText();
        EXPECT_TRUE(text.contains(kCustomer)) << text.left(300).toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("ИП Соколов Иван Петрович")));
        EXPECT_TRUE(text.contains(advanceText)) << advanceText.toStdString();
    }

    p.prompts.answerDialog([&](QDialog &d) {
        auto &invoice = static_cast<InvoiceWindow &>(d);
        child<QComboBox>(&d, "ComboBoxNameWork")->setEditText(QStringLiteral("Аванс по договору"));
        child<QDoubleSpinBox>(&d, "edSumma1")->setValue(double(advance) / 100);
        invoice.produce(InvoiceWindow::Output::Excel);
        return int(QDialog::Accepted);
    });
    viewer.paths.clear();
    p.trigger("spdAccount");
    ASSERT_EQ(viewer.paths.size(), 1) << p.messages().toStdString();
    {
        using namespace InvoiceTemplate::Cell;
        office::Workbook book;
        book.load(viewer.last());
        const office::Worksheet &s = *book.sheet(0);
        EXPECT_EQ(s.text(FirstServiceRow, NameColumn), QStringLiteral("Аванс по договору"));
        // Two service rows went: the lines and the total are the advance.
        const int shift = 2;
        EXPECT_EQ(kopecks(s.value(FirstServiceRow, SumColumn).toDouble()), advance);
        EXPECT_EQ(kopecks(s.value(TotalRow - shift, SumColumn).toDouble()), advance);
        EXPECT_EQ(s.text(WordsRow - shift, FirstColumn),
                  AmountInWords::amountInWords(double(advance) / 100, AmountInWords::Ruble));
    }

    // --- The advance paid in cash, entered in the cash book.
    p.prompts.answerDialog([&](QDialog &d) {
        auto &cash = static_cast<CashBookWindow &>(d);
        cash.addEntry();
        const int row = cash.entriesGrid()->rowCount() - 1;
        if (row < 0) {
            ADD_FAILURE() << "no entry was added";
            return int(QDialog::Rejected);
        }
        cash.entriesGrid()
            ->item(row, CashBookWindow::FirstAmountColumn)
            ->setText(formatFixed(double(advance) / 100, 2));
        cash.entriesGrid()->item(row, CashBookWindow::NoteColumn)->setText(QStringLiteral("аванс"));
        EXPECT_EQ(kopecksOfText(cash.totalsGrid()->item(0, 0)->text()), advance);
        EXPECT_EQ(cash.shownEntries().at(row).customer, kCustomer);
        return int(QDialog::Accepted);
    });
    p.trigger("spdKassaBook");

    // --- Floor tiles bought into the warehouse from the estimate's list,
    // then a square metre and a tenth issued to the job from the stock tab.
    p.prompts.answerDialog([&](QDialog &d) {
        // Only the floor tile rows are received, so the stock ends with one line.
        auto &stock = static_cast<WarehouseWindow &>(d);
        for (int r = 0; r < stock.estimateGrid()->rowCount(); ++r)
            if (stock.estimateGrid()->item(r, WarehouseWindow::EstName)->text() == kFloorTile)
                stock.receive(r);
        EXPECT_EQ(stock.stockGrid()->rowCount(), 1);
        return int(QDialog::Accepted);
    });
    // This tool opens the warehouse dialog the handler above answers; the stock list must then
    // hold the tile.
    child<QAction>(p.window.get(), "ToolRasSklad")->trigger();
    MaterialsListPanel *lists = p.catalogue()->materialsPanel();
    lists->showStock();
    ASSERT_EQ(lists->model()->rowCount(), 1);
    const qint64 materialsBefore = kopecksOfText(p.text("Edit4"));
    const double tilePrice = 990;
    p.prompts.answerText(QStringLiteral("1,1"));
    lists->selectRow(0);
    lists->chooseCurrent();
    // Issued at its stock price: the materials and the total grow by it,
    // whether it joined the tile line or came as a line of its own.
    const qint64 issued = kopecks(1.1 * tilePrice);
    EXPECT_EQ(kopecksOfText(p.text("Edit4")), materialsBefore + issued)
        << p.messages().toStdString();
    // Overheads stay as they were since they apply to the works only; VAT is taken again on the
    // larger base.
    const qint64 withTiles = beforeVat + issued;
    const qint64 totalWithTiles = withTiles + kopecks(double(withTiles) / 100 * vatRate / 100);
    EXPECT_EQ(kopecksOfText(p.text("Edit5")), totalWithTiles);
    EXPECT_TRUE(p.session->isModified());

    // --- The crew's view: k 0,7 of every price, the income is the works
    // less the crew's, none of the materials, overheads or VAT.
    auto *tabs = p.control<QTabWidget>("TabControl1");
    tabs->setCurrentIndex(1);
    // Each price × 0.7 is rounded to a ruble, then times the quantity rounded again. For a price
    // of 320: 224, and 20.96 × 224 = 4695.04, giving 4695 rubles or 469500 kopecks.
    qint64 crew = 0;
    for (const auto &pos : positions) {
        const int r = p.rowOfRate(QString::fromLatin1(pos.rate));
        const double price = parseNumber(p.grid().row(r).cell(colPriceDoc));
        const qint64 crewPrice = std::llround(price * 0.7);
        crew
            += 100 * std::llround(parseNumber(QString::fromUtf8(pos.quantity)) * double(crewPrice));
    }
    EXPECT_EQ(kopecksOfText(p.text("EditSumBrig")), crew);
    EXPECT_EQ(p.text("CalcLabel"),
              QStringLiteral("Доход: ") + format2n(double(works - crew) / 100));
    tabs->setCurrentIndex(0);

    // The saved figures and the cash totals are the baseline the reopened session must reproduce.
    p.trigger("spdSave");
    EXPECT_FALSE(p.session->isModified()) << p.messages().toStdString();
    const QStringList before = p.figures();
    // Joins the cells of the totals' first row with '|', skipping empty cells, so both readings
    // compare as one string.
    const QString cashTotals = [&] {
        QString out;
        p.prompts.answerDialog([&](QDialog &d) {
            auto &cash = static_cast<CashBookWindow &>(d);
            for (int c = 0; c < cash.totalsGrid()->columnCount(); ++c)
                if (QTableWidgetItem *item = cash.totalsGrid()->item(0, c))
                    out += item->text() + u'|';
            return int(QDialog::Accepted);
        });
        p.trigger("spdKassaBook");
        return out;
    }();
    EXPECT_TRUE(p.messages().isEmpty()) << p.messages().toStdString();

    // --- The next morning: the program started again, the order opened
    // from the recent list.
    p.restart();
    ASSERT_TRUE(p.window->startupDone()) << p.messages().toStdString();
    ASSERT_FALSE(p.window->recentMenu()->actions().isEmpty());
    EXPECT_EQ(p.window->recentMenu()->actions().first()->data().toString(), file);
    p.window->recentMenu()->actions().first()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(p.figures(), before);
    EXPECT_EQ(kopecksOfText(p.text("Edit5")), totalWithTiles);
    EXPECT_EQ(p.rooms()->valueBox(Q::FloorArea)->text(), QStringLiteral("4,50"));
    // Fetched again because the restart built the window anew.
    tabs = p.control<QTabWidget>("TabControl1");
    tabs->setCurrentIndex(1);
    EXPECT_EQ(kopecksOfText(p.text("EditSumBrig")), crew);
    EXPECT_EQ(p.text("CalcLabel"),
              QStringLiteral("Доход: ") + format2n(double(works - crew) / 100));
    tabs->setCurrentIndex(0);
    QString cashAfter;
    p.prompts.answerDialog([&](QDialog &d) {
        auto &cash = static_cast<CashBookWindow &>(d);
        for (int c = 0; c < cash.totalsGrid()->columnCount(); ++c)
            if (QTableWidgetItem *item = cash.totalsGrid()->item(0, c))
                cashAfter += item->text() + u'|';
        return int(QDialog::Accepted);
    });
    p.trigger("spdKassaBook");
    // The cash totals must survive the restart, and reopening must leave the session unmodified
    // with no messages.
    EXPECT_EQ(cashAfter, cashTotals);
    EXPECT_FALSE(p.session->isModified());
    EXPECT_TRUE(p.messages().isEmpty()) << p.messages().toStdString();
}

} // namespace
