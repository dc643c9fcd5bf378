// Work interrupted the way a working day interrupts it: a file handed over
// while the document is not saved, buttons clicked twice, a copy of the
// cash book saved in the middle of entering.

#include "ui/journeys/JourneySupport.h"

#include "core/data/SqliteDatabase.h"
#include "core/estimate/EstimateTestRows.h"
#include "core/output/InvoiceTemplate.h"
#include "office/DocxDocument.h"
#include "ui/cash/CashBookWindow.h"
#include "ui/catalogue/CatalogueModel.h"
#include "ui/catalogue/CataloguePanel.h"
#include "ui/estimate/EstimateModel.h"
#include "ui/estimate/EstimateTab.h"
#include "ui/output/ContractWindow.h"
#include "ui/output/InvoiceWindow.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QPushButton>
#include <QTableWidget>

using namespace ruvo;
using namespace ruvo::test;
using Kind = RecordingPrompts::Kind;
using Answer = Prompts::Answer;

namespace {

// A saved estimate of one position, made in a folder of its own (a file
// from a colleague's mail).
QString estimateFromMail(const QString &folder)
{
    WorkPaths paths(folder);
    paths.ensureFolders();
    Databases databases(paths);
    EstimateSession session(&databases);
    EXPECT_TRUE(session.newDocument(DocumentParams {}, QDate::currentDate()).succeeded());
    session.grid().setRows(
        {pricedPosition(QStringLiteral("2-1-1"), QStringLiteral("Из письма"), QStringLiteral("м2"),
                        QStringLiteral("3"), QStringLiteral("250"))});
    const QString file = paths.file(QStringLiteral("Sm/из письма.sim"));
    EXPECT_TRUE(session.saveAs(file).succeeded());
    return file;
}

// A rate of the catalogue double-clicked, its quantity typed.
void takeRate(Program &p, const QString &number, const QString &quantity)
{
    CataloguePanel *catalogue = p.window->cataloguePanel();
    catalogue->showKind(0);
    const QList<CatalogueRow> &rows = catalogue->model()->rows();
    for (int r = 0; r < rows.size(); ++r) {
        if (rows.at(r).edras == number) {
            catalogue->selectRow(r);
            catalogue->transferCurrentRate();
            EstimateModel *m = p.window->estimateTab()->model();
            const int row = p.window->estimateTab()->grid().currentRow();
            ASSERT_TRUE(m->setData(m->index(row, colKolvoDoc), quantity, Qt::EditRole));
            return;
        }
    }
    ADD_FAILURE() << "no rate " << number.toStdString();
}

QString firstName(Program &p)
{
    return p.window->estimateTab()->grid().row(0).name();
}

// A new document typed in and never saved; a file is handed over by a
// double click in the file manager. Saving is asked; the user says yes and
// then closes the save dialog: nothing opens, nothing is lost. The second
// time the document is saved, and then the handed file opens.
TEST(Journey, AnUnsavedNewDocumentSurvivesAFileHandedOverUntilItIsSaved)
{
    Program p;
    TempFolder mail;
    const QString handed = estimateFromMail(mail.path());
    takeRate(p, QStringLiteral("1-1-1"), QStringLiteral("12"));
    const QString typed = firstName(p);
    const QString total = p.text("Edit5");
    ASSERT_TRUE(p.session->isModified());

    p.prompts.answerYesNoCancel(Answer::Yes).answerFileName(QString());
    p.window->openHandedOver({handed});
    waitUntil([&] { return p.prompts.unanswered() == 0; }, 5000);
    waitUntil([] { return false; }, 600); // the handed file is tried once no question is up
    EXPECT_EQ(p.prompts.texts(Kind::YesNoCancel),
              QStringList {QStringLiteral("Сохранить изменения?")});
    EXPECT_EQ(firstName(p), typed);
    EXPECT_EQ(p.text("Edit5"), total);
    EXPECT_TRUE(p.session->isModified());
    EXPECT_FALSE(p.session->hasFile());

    const QString own = p.dir.filePath(QStringLiteral("Sm/своя.sim"));
    p.prompts.answerYesNoCancel(Answer::Yes).answerFileName(own);
    p.window->openHandedOver({handed});
    EXPECT_TRUE(waitUntil([&] { return p.session->filePath() == handed; }, 5000))
        << p.messages().toStdString();
    EXPECT_EQ(firstName(p), QStringLiteral("Из письма"));
    EXPECT_FALSE(p.session->isModified());

    // What was typed is in its file.
    p.prompts.answerFileName(own);
    p.trigger("spdOpen");
    EXPECT_EQ(firstName(p), typed);
    EXPECT_EQ(p.text("Edit5"), total);
    EXPECT_TRUE(p.messages().isEmpty()) << p.messages().toStdString();
}

// Every command that writes a document, clicked twice: each click gives a
// whole file with the same figures; a second contract or invoice goes beside
// the first, which the user may have edited.
TEST(Journey, EveryExportAndContractButtonClickedTwice)
{
    Program p;
    DesktopViewer viewer;
    takeRate(p, QStringLiteral("1-1-1"), QStringLiteral("12"));
    takeRate(p, QStringLiteral("1-1-4"), QStringLiteral("3,5"));
    const qint64 total = kopecksOfText(p.text("Edit5"));
    ASSERT_GT(total, 0);
    p.prompts.answerFileName(p.dir.filePath(QStringLiteral("Sm/дважды.sim")));
    p.trigger("spdSaveKak");

    // The sheet: the second click writes it anew, whole.
    for (int click = 0; click < 2; ++click) {
        viewer.paths.clear();
        p.trigger("spdExcel");
        ASSERT_EQ(viewer.paths.size(), 1) << p.messages().toStdString();
        office::Workbook book;
        book.load(viewer.last());
        EXPECT_EQ(grandTotalKopecks(*book.sheet(0), false, 0), total) << click;
    }

    // The contract and the invoice: a second one goes beside the first.
    QStringList contracts;
    for (int click = 0; click < 2; ++click) {
        p.prompts.answerDialog([&](QDialog &d) {
            auto &contract = static_cast<ContractWindow &>(d);
            contract.produce(ContractWindow::Output::Open);
            contract.produce(ContractWindow::Output::Open); // the dialog's button, twice
            return int(QDialog::Accepted);
        });
        viewer.paths.clear();
        p.trigger("spdContract");
        EXPECT_EQ(viewer.paths.size(), 2) << p.messages().toStdString();
        contracts << viewer.paths;
    }
    contracts.removeDuplicates();
    EXPECT_EQ(contracts.size(), 4) << contracts.join(u'\n').toStdString();
    for (const QString &path : contracts) {
        office::DocxDocument doc;
        doc.load(path);
        EXPECT_FALSE(doc.plainText().isEmpty()) << path.toStdString();
    }

    QStringList invoices;
    for (int click = 0; click < 2; ++click) {
        p.prompts.answerDialog([&](QDialog &d) {
            auto &invoice = static_cast<InvoiceWindow &>(d);
            child<QDoubleSpinBox>(&d, "edSumma1")->setValue(1000);
            invoice.produce(InvoiceWindow::Output::Excel);
            invoice.produce(InvoiceWindow::Output::Excel);
            return int(QDialog::Accepted);
        });
        viewer.paths.clear();
        p.trigger("spdAccount");
        EXPECT_EQ(viewer.paths.size(), 2) << p.messages().toStdString();
        invoices << viewer.paths;
    }
    for (const QString &path : invoices) {
        office::Workbook book;
        book.load(path);
        EXPECT_EQ(kopecks(book.sheet(0)
                              ->value(InvoiceTemplate::Cell::FirstServiceRow,
                                      InvoiceTemplate::Cell::SumColumn)
                              .toDouble()),
                  100000)
            << path.toStdString();
    }
    EXPECT_TRUE(p.messages().isEmpty()) << p.messages().toStdString();
}

// A copy of the cash book saved in the middle of entering, more entries
// after it, the program started again: the book has every entry, the copy
// those before it.
TEST(Journey, ACashBookCopySavedMidWorkThenMoreEntries)
{
    Program p;
    p.registerCustomer(QStringLiteral("Иванов"), QStringLiteral("Дача"));
    const QString copy = p.paths.file(QStringLiteral("Sp/cashbase_01.03.2025.db"));
    const auto enter = [](CashBookWindow &w, int column, const char *amount) {
        QTableWidget *g = w.entriesGrid();
        const int rows = g->rowCount();
        w.findChild<QPushButton *>(QStringLiteral("spdAddRecord"))->click();
        if (g->rowCount() != rows + 1) {
            ADD_FAILURE() << "no entry was added";
            return;
        }
        g->item(rows, column)->setText(QString::fromLatin1(amount));
    };
    p.prompts.answerDialog([&](QDialog &d) {
        auto &w = static_cast<CashBookWindow &>(d);
        enter(w, CashBookWindow::FirstAmountColumn, "1500");
        p.prompts.answerFileName(copy);
        w.findChild<QAction *>(QStringLiteral("spdSaveBook"))->trigger();
        enter(w, CashBookWindow::FirstAmountColumn, "250,5");
        enter(w, CashBookWindow::FirstAmountColumn + 1, "300");
        EXPECT_EQ(w.entriesGrid()->rowCount(), 3);
        return int(QDialog::Accepted);
    });
    p.trigger("spdKassaBook");
    ASSERT_TRUE(QFileInfo::exists(copy)) << p.messages().toStdString();

    p.prompts.answerYesNoCancel(Answer::No); // the document only got the customer
    p.restart();
    double balance = 0;
    int rows = 0;
    p.prompts.answerDialog([&](QDialog &d) {
        auto &w = static_cast<CashBookWindow &>(d);
        rows = w.entriesGrid()->rowCount();
        balance = w.overallBalance();
        return int(QDialog::Accepted);
    });
    p.trigger("spdKassaBook");
    EXPECT_EQ(rows, 3);
    EXPECT_DOUBLE_EQ(balance, 1500 + 250.5 - 300);

    SqliteDatabase saved;
    saved.open(copy, LockingMode::DriverDefault, p.databases->cashEncryption().password(), true);
    EXPECT_EQ(saved.query(QStringLiteral("SELECT incoming FROM cash")).rows,
              QList<QStringList> {{QStringLiteral("1500")}});
    EXPECT_TRUE(p.messages().isEmpty()) << p.messages().toStdString();
}

} // namespace
