/*
 * Drives the invoice and contract dialogs of a fully built main window and checks the files they
 * write. The Window fixture adds a contractor and a customer to the registries and picks them in
 * the main window. Each test then opens a dialog through the main window, and a callback
 * registered with answerDialog works the dialog's widgets while it is open; that callback's return
 * value becomes the dialog's result. The openFile hooks are replaced, so the tests capture the
 * written path instead of launching an application. The tests then read the xlsx or docx back and
 * compare cells, text and the act data in the session.
 */
#include "RequiredTools.h"
#include "core/coefficients/VatRate.h"
#include "core/output/Contract.h"
#include "core/output/InvoiceTemplate.h"
#include "core/parties/ContractorRegistry.h"
#include "core/parties/CustomerRegistry.h"
#include "office/DocxDocument.h"
#include "office/Workbook.h"
#include "office/ZipPackage.h"
#include "ui/UiTestSupport.h"
#include "ui/output/ContractWindow.h"
#include "ui/output/InvoiceWindow.h"
#include "ui/output/Ks2ActDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <cmath>

using namespace ruvo;
using namespace ruvo::InvoiceTemplate::Cell;

namespace {

// The widget is found by objectName. If it is missing, a non-fatal failure naming it is recorded,
// and the pointer is still returned.
template<typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    EXPECT_TRUE(c) << name;
    return c;
}

// Main window fixture with one customer and two contractors already saved, with the contractor and
// customer chosen in the main window's combo boxes.
struct Window : test::MainWindowFixture
{
    Window()
    {
        ContractorRegistry contractors(databases->parties().db(), databases->cashBook().db());
        // A second contractor with a different BIK: if the lookup picked the wrong record,
        // 999999999 would show instead of 044525225.
        ContractorRecord other;
        other.shortName = QStringLiteral("Другой подрядчик");
        other.bik = QStringLiteral("999999999");
        contractors.save(other);
        ContractorRecord c;
        c.shortName = QStringLiteral("Бригада");
        c.longName = QStringLiteral("ИП Соколов Иван Петрович");
        c.bik = QStringLiteral("044525225");
        c.account = QStringLiteral("40702810900000012345");
        c.boss = QStringLiteral("Соколов И. П.");
        contractors.save(c);
        CustomerRegistry customers(databases->parties().db(), databases->cashBook().db());
        CustomerRecord z;
        z.name = QStringLiteral("Иванов Пётр");
        z.phone = QStringLiteral("+7 900 444-55-66");
        EXPECT_TRUE(customers.save(z, QString()).succeeded());
        window->findChild<QComboBox *>(QStringLiteral("ComboBoxPodryad"))
            ->setEditText(QStringLiteral("Бригада"));
        window->findChild<QComboBox *>(QStringLiteral("ComboBoxZakaz"))
            ->setEditText(QStringLiteral("Иванов Пётр"));
        // The session is reset to unmodified, so each test can check whether its dialog marks it
        // modified.
        session->setModified(false);
    }
};

TEST(InvoiceWindow, WritesAnInvoiceWithThreeServicesAndItsOwnVat)
{
    Window w;
    QString sheet;
    w.prompts.answerDialog([&](QDialog &d) {
        // Each dialog callback casts to the concrete window type to reach produce() and its test
        // hooks.
        auto &invoice = static_cast<InvoiceWindow &>(d);
        EXPECT_EQ(d.objectName(), QStringLiteral("TFAccount"));
        // Defaults of a new installation.
        EXPECT_EQ(child<QSpinBox>(&d, "edNumber")->value(), 1);
        EXPECT_EQ(child<QSpinBox>(&d, "SpinEditNDS")->value(), VatRate::defaultPercent());
        EXPECT_FALSE(child<QCheckBox>(&d, "CheckBoxNDS")->isChecked());
        EXPECT_TRUE(child<QRadioButton>(&d, "rbtVtomChisle")->isChecked());
        // The seller's requisites come from the registry by the name picked.
        EXPECT_EQ(child<QComboBox>(&d, "ComboBoxPodryad")->currentText(),
                  QStringLiteral("Бригада"));
        EXPECT_EQ(child<QLineEdit>(&d, "Edit14")->text(), QStringLiteral("044525225"));
        EXPECT_EQ(child<QLineEdit>(&d, "Edit12")->text(), QStringLiteral("40702810900000012345"));
        // This button replaces the short name in the combo box with the long name stored in the
        // registry.
        child<QToolButton>(&d, "spdNamePodr")->click();
        EXPECT_EQ(child<QComboBox>(&d, "ComboBoxPodryad")->currentText(),
                  QStringLiteral("ИП Соколов Иван Петрович"));

        child<QComboBox>(&d, "ComboBoxNameWork")->setEditText(QStringLiteral("Отделка"));
        child<QLineEdit>(&d, "EditNameWork2")->setText(QStringLiteral("Вывоз мусора"));
        child<QLineEdit>(&d, "EditNameWork3")->setText(QStringLiteral("Доставка"));
        child<QDoubleSpinBox>(&d, "edSumma1")->setValue(100000.01);
        child<QDoubleSpinBox>(&d, "edSumma2")->setValue(30000);
        child<QDoubleSpinBox>(&d, "edSumma3")->setValue(20000);
        auto *amount = child<QDoubleSpinBox>(&d, "edSumma");
        // With the VAT-included option selected, the amount is the plain sum: 100000.01 + 30000 +
        // 20000 = 150000.01.
        EXPECT_DOUBLE_EQ(amount->value(), 150000.01);

        // With VAT on top at 20 percent, 150000.01 × 1.2 = 180000.012, which shows as 180000.01.
        child<QRadioButton>(&d, "rbtSumma")->setChecked(true);
        child<QSpinBox>(&d, "SpinEditNDS")->setValue(20);
        child<QCheckBox>(&d, "CheckBoxNDS")->setChecked(true);
        EXPECT_NEAR(amount->value(), 180000.01, 0.005);
        // Off again: the amount before VAT, not the estimate's total.
        child<QCheckBox>(&d, "CheckBoxNDS")->setChecked(false);
        EXPECT_DOUBLE_EQ(amount->value(), 150000.01);
        child<QCheckBox>(&d, "CheckBoxNDS")->setChecked(true);

        // The path of the written sheet is captured instead of a spreadsheet program being opened.
        invoice.openFile = [&sheet](const QString &path) {
            sheet = path;
            return true;
        };
        invoice.produce(InvoiceWindow::Output::Excel);
        return int(QDialog::Accepted);
    });
    w.window->openInvoice();
    // Making an invoice leaves the session unmodified.
    EXPECT_FALSE(w.session->isModified());
    EXPECT_EQ(w.prompts.messages(), QStringList());
    ASSERT_FALSE(sheet.isEmpty());
    // The file name carries the invoice number 1 and today's date.
    EXPECT_EQ(QFileInfo(sheet).fileName(),
              QStringLiteral("Счет на оплату №1 от %1.xlsx")
                  .arg(QDate::currentDate().toString(u"dd.MM.yyyy")));
    office::Workbook book;
    book.load(sheet);
    const office::Worksheet &s = *book.sheet(0);
    EXPECT_EQ(s.text(FirstServiceRow + 2, NameColumn), QStringLiteral("Доставка"));
    EXPECT_EQ(s.text(BikRow, ValueColumn), QStringLiteral("044525225"));
    // The total is compared in whole kopecks, so that floating-point noise cannot fail the check:
    // 180000.01 becomes 18000001.
    EXPECT_EQ(std::llround(s.value(TotalRow, SumColumn).toDouble() * 100), 18000001);
    // The VAT is 150000.01 × 0.2 = 30000.002, which is 30000.00 within the tolerance.
    EXPECT_NEAR(s.value(VatRow, SumColumn).toDouble(), 30000.0, 0.005);
    EXPECT_EQ(s.text(SellerRow, PartyColumn), QStringLiteral("ИП Соколов Иван Петрович"));
}

// Typed as the user types: key by key, then Enter.
void type(QAbstractSpinBox *box, const QString &text)
{
    // Select-all first, so the typed text replaces the current value instead of being added to it.
    // Each key carries only its text, with no key code. The final Return makes the box finish
    // editing as it would for a user.
    box->selectAll();
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(box, &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &enter);
}

qint64 kopecks(const QVariant &v)
{
    // Rounds to the nearest kopeck rather than truncating, since a value like 1358.02 × 100 can
    // come out just below 135802.
    return std::llround(v.toDouble() * 100);
}

// "Сумма + НДС" ticked first: services added, "Сумма" typed and the
// estimate's total taken each get the VAT on top, and the sheet's lines add
// up to the kopeck.
TEST(InvoiceWindow, VatOnTopOfEveryAmountAndTheLinesAddUp)
{
    Window w;
    QString sheet;
    w.prompts.answerDialog([&](QDialog &d) {
        auto &invoice = static_cast<InvoiceWindow &>(d);
        auto *amount = child<QDoubleSpinBox>(&d, "edSumma");
        // VAT on top is set before any amount is entered, so every later source of the amount gets
        // it added.
        child<QRadioButton>(&d, "rbtSumma")->setChecked(true);
        child<QSpinBox>(&d, "SpinEditNDS")->setValue(20);
        child<QCheckBox>(&d, "CheckBoxNDS")->setChecked(true);

        child<QDoubleSpinBox>(&d, "edSumma1")->setValue(1000);
        child<QDoubleSpinBox>(&d, "edSumma2")->setValue(500);
        // The services add up to 1000 + 500 = 1500, and 1500 × 1.2 = 1800.
        EXPECT_DOUBLE_EQ(amount->value(), 1800);

        // A typed 1500 is taken as the amount before VAT, so it shows 1800 again, and data() holds
        // the same value.
        type(amount, QStringLiteral("1500"));
        EXPECT_DOUBLE_EQ(amount->value(), 1800);
        EXPECT_DOUBLE_EQ(invoice.data().amount, 1800);

        // The estimate total is fixed at 1234.56 for this test.
        invoice.estimateTotal = [] {
            return 1234.56;
        };
        child<QToolButton>(&d, "spdAddSumSmet")->click();
        // 1234.56 × 1.2 = 1481.472, which rounds to 1481.47.
        EXPECT_DOUBLE_EQ(amount->value(), 1481.47);

        child<QSpinBox>(&d, "SpinEditNDS")->setValue(10);
        EXPECT_DOUBLE_EQ(amount->value(), 1358.02); // 1234,56 + 123,46
        // The services are split again as 1234.55 + 0.01 = 1234.56, so the total does not change.
        child<QDoubleSpinBox>(&d, "edSumma1")->setValue(1234.55);
        child<QDoubleSpinBox>(&d, "edSumma2")->setValue(0.01);
        EXPECT_DOUBLE_EQ(amount->value(), 1358.02);

        invoice.openFile = [&sheet](const QString &path) {
            sheet = path;
            return true;
        };
        invoice.produce(InvoiceWindow::Output::Excel);
        return int(QDialog::Accepted);
    });
    w.window->openInvoice();
    EXPECT_EQ(w.prompts.messages(), QStringList());
    ASSERT_FALSE(sheet.isEmpty());
    office::Workbook book;
    book.load(sheet);
    const office::Worksheet &s = *book.sheet(0);
    const int shift = 1; // the third service row went
    const qint64 subtotal = kopecks(s.value(SubtotalRow - shift, SumColumn));
    // The two service lines must add up exactly to the subtotal in kopecks, with no rounding gap.
    EXPECT_EQ(kopecks(s.value(FirstServiceRow, SumColumn))
                  + kopecks(s.value(FirstServiceRow + 1, SumColumn)),
              subtotal);
    EXPECT_EQ(subtotal, 123456);
    EXPECT_EQ(kopecks(s.value(VatRow - shift, SumColumn)), 12346);
    EXPECT_EQ(kopecks(s.value(TotalRow - shift, SumColumn)), 135802);
    // The amount in words must match the same 1358.02 that is in the total cell.
    EXPECT_EQ(s.text(WordsRow - shift, FirstColumn),
              AmountInWords::amountInWords(1358.02, AmountInWords::Ruble));
}

TEST(InvoiceWindow, ClearingAsksFirst)
{
    Window w;
    w.prompts.answerDialog([&](QDialog &d) {
        auto &invoice = static_cast<InvoiceWindow &>(d);
        child<QDoubleSpinBox>(&d, "edSumma1")->setValue(500);
        // A refused confirmation leaves everything in place, so the amount stays 500.
        w.prompts.answerConfirm(false);
        child<QToolButton>(&d, "ToolDelRow")->click();
        EXPECT_DOUBLE_EQ(invoice.data().amount, 500);
        w.prompts.answerConfirm(true);
        child<QToolButton>(&d, "ToolDelRow")->click();
        EXPECT_DOUBLE_EQ(invoice.data().amount, 0);
        EXPECT_EQ(invoice.data().seller, QString());
        EXPECT_EQ(child<QLineEdit>(&d, "Edit14")->text(), QString());
        // VAT on top was ticked before: cleared, it is off for what follows.
        child<QRadioButton>(&d, "rbtSumma")->setChecked(true);
        child<QCheckBox>(&d, "CheckBoxNDS")->setChecked(true);
        child<QToolButton>(&d, "ToolDelRow")->click();
        EXPECT_FALSE(child<QCheckBox>(&d, "CheckBoxNDS")->isChecked());
        // With VAT on top switched off by the clear, 500 stays 500.
        child<QDoubleSpinBox>(&d, "edSumma1")->setValue(500);
        EXPECT_DOUBLE_EQ(invoice.data().amount, 500);
        return int(QDialog::Rejected);
    });
    w.window->openInvoice();
    // Three clicks produce three questions with the same text, whichever answer was given.
    EXPECT_EQ(w.prompts.texts(test::RecordingPrompts::Kind::Confirm),
              QStringList(3, QString::fromUtf16(Invoice::clearQuestion)));
}

TEST(ContractWindow, FillsTheStarterTemplateAndHandsTheNumberToTheAct)
{
    Window w;
    QString opened;
    w.prompts.answerDialog([&](QDialog &d) {
        auto &contract = static_cast<ContractWindow &>(d);
        EXPECT_EQ(d.objectName(), QStringLiteral("TContract"));
        EXPECT_EQ(QFileInfo(contract.templatePath()).fileName(), Contract::starterFileName());
        // The advance defaults to 35 percent, so 100000 gives 35000, written with a non-breaking
        // space between thousands and a decimal comma.
        EXPECT_EQ(child<QSpinBox>(&d, "SpinBoxAvans")->value(), 35);
        child<QDoubleSpinBox>(&d, "EditSumSmeta")->setValue(100000);
        EXPECT_EQ(contract.advanceText(), QStringLiteral("35\u00A0000,00"));
        // The path is captured instead of a word processor being started.
        contract.openFile = [&opened](const QString &path) {
            opened = path;
            return true;
        };
        contract.produce(ContractWindow::Output::Open);
        return int(QDialog::Accepted);
    });
    w.window->openContract();
    EXPECT_EQ(w.prompts.messages(), QStringList());
    ASSERT_TRUE(QFileInfo::exists(opened)) << opened.toStdString();
    EXPECT_TRUE(QFileInfo(opened).fileName().startsWith(QStringLiteral("Договор Иванов Пётр ")));
    office::DocxDocument doc;
    doc.load(opened);
    const QString text = doc.plainText();
    EXPECT_TRUE(text.contains(QStringLiteral("ИП Соколов Иван Петрович")))
        << text.left(400).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Аванс в размере 35\u00A0000,00\u00A0руб.")));
    bool found = false;
    // The contract's number, 1 here, is handed to the act as its EditNumDoc row in the session.
    for (const auto &[key, value] : w.session->ks2()) {
        if (key == u"EditNumDoc") {
            EXPECT_EQ(value, QStringLiteral("1"));
            found = true;
        }
    }
    EXPECT_TRUE(found);
    // Unlike the invoice, making a contract marks the session modified.
    EXPECT_TRUE(w.session->isModified());
}

// An act without a contract number: the starter contract takes the
// document's own number, prefix and all, and hands it to the act.
TEST(ContractWindow, TheStarterTakesTheDocumentsNumber)
{
    Window w;
    // A number prefix of "Р-" and a number of "25" together give "Р-25", both in the contract
    // heading and in the act.
    w.window->findChild<QLineEdit *>(QStringLiteral("NumericSmetaWord"))
        ->setText(QStringLiteral("Р-"));
    w.window->findChild<QLineEdit *>(QStringLiteral("NumericSmeta"))->setText(QStringLiteral("25"));
    QString opened;
    w.prompts.answerDialog([&](QDialog &d) {
        auto &contract = static_cast<ContractWindow &>(d);
        contract.openFile = [&opened](const QString &path) {
            opened = path;
            return true;
        };
        contract.produce(ContractWindow::Output::Open);
        return int(QDialog::Accepted);
    });
    w.window->openContract();
    EXPECT_EQ(w.prompts.messages(), QStringList());
    office::DocxDocument doc;
    doc.load(opened);
    const QString text = doc.plainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("ДОГОВОР № Р-25\n")))
        << text.left(200).toStdString();
    EXPECT_TRUE(
        text.contains(QStringLiteral("Иванов Пётр, именуемый(ая) в дальнейшем \"Заказчик\"")))
        << text.toStdString();
    EXPECT_EQ(Ks2ActData::fromRows(w.session->ks2()).contractNumber, QStringLiteral("Р-25"));
}

// The contract made while the act's window is up: its number shows there
// and stays when that window is closed.
TEST(ContractWindow, TheNumberReachesAnOpenActWindow)
{
    Window w;
    auto *kind = w.window->findChild<QComboBox *>(QStringLiteral("ComboBox3"));
    kind->setCurrentIndex(2);
    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand. After this,
    // the act window must be open.
    emit kind->activated(2);
    Ks2ActDialog *act = w.window->ks2ActDialog();
    ASSERT_TRUE(act && act->isVisible());
    auto *number = child<QLineEdit>(act, "EditNumDoc");
    EXPECT_EQ(number->text(), QString());
    w.prompts.answerDialog([&](QDialog &d) {
        auto &contract = static_cast<ContractWindow &>(d);
        contract.openFile = [](const QString &) {
            return true;
        };
        contract.produce(ContractWindow::Output::Open);
        return int(QDialog::Accepted);
    });
    w.window->openContract();
    // The number shows up in the act window that is already open, without that window being
    // reopened.
    EXPECT_EQ(number->text(), QStringLiteral("1"));
    act->accept();
    EXPECT_EQ(Ks2ActData::fromRows(w.session->ks2()).contractNumber, QStringLiteral("1"));
}

// The act holds the contract number: the contract takes it, and closing the
// window hands back only a number the user typed there.
TEST(ContractWindow, TheActsNumberGoesIntoTheContractAndStays)
{
    Window w;
    // The act's number is stored in the session before the contract window opens.
    w.session->setKs2Value(QStringLiteral("EditNumDoc"), QStringLiteral("17/3"));
    const auto actNumber = [&] {
        return Ks2ActData::fromRows(w.session->ks2()).contractNumber;
    };
    QString opened;
    w.prompts.answerDialog([&](QDialog &d) {
        auto &contract = static_cast<ContractWindow &>(d);
        auto *number = child<QLineEdit>(&d, "EditNumDog");
        // The check is guarded, so a missing field records only a failure instead of stopping the
        // callback.
        if (number) {
            EXPECT_EQ(number->text(), QStringLiteral("17/3"));
        }
        contract.openFile = [&opened](const QString &path) {
            opened = path;
            return true;
        };
        contract.produce(ContractWindow::Output::Open);
        return int(QDialog::Accepted);
    });
    w.window->openContract();
    EXPECT_EQ(w.prompts.messages(), QStringList());
    EXPECT_EQ(actNumber(), QStringLiteral("17/3"));
    ASSERT_TRUE(QFileInfo::exists(opened)) << opened.toStdString();
    office::DocxDocument doc;
    doc.load(opened);
    EXPECT_TRUE(doc.plainText().contains(QStringLiteral("ДОГОВОР № 17/3\n")))
        << doc.plainText().left(200).toStdString();

    // Opened and closed without a contract made: the number stays too.
    w.prompts.answerDialog([&](QDialog &) { return int(QDialog::Rejected); });
    w.window->openContract();
    EXPECT_EQ(actNumber(), QStringLiteral("17/3"));

    // The user's own number in the window goes to the act, contract or not.
    w.prompts.answerDialog([&](QDialog &d) {
        if (auto *number = child<QLineEdit>(&d, "EditNumDog")) {
            number->setText(QStringLiteral("18"));
            // setText does not emit textEdited, so the signal is emitted by hand and the window
            // treats the change as the user's own edit.
            emit number->textEdited(number->text());
        }
        return int(QDialog::Rejected);
    });
    w.window->openContract();
    EXPECT_EQ(actNumber(), QStringLiteral("18"));
}

// "Открыть договор в Word" clicked again the same day, after the user edited
// the first contract: the edit stays, the new contract goes beside it.
TEST(ContractWindow, ASecondContractOfTheDayLeavesTheEditedOneAlone)
{
    Window w;
    QStringList opened;
    w.prompts.answerDialog([&](QDialog &d) {
        auto &contract = static_cast<ContractWindow &>(d);
        contract.openFile = [&opened](const QString &path) {
            opened << path;
            return true;
        };
        auto *open = child<QPushButton>(&d, "spdOpenDoc");
        open->click();
        // If the first click did not open exactly one file, the second click is skipped, and the
        // size check below reports the problem.
        if (opened.size() != 1)
            return int(QDialog::Rejected);
        office::DocxDocument edited;
        edited.load(opened.first());
        // At least one replacement must have been made, or the check below for the edited text
        // would prove nothing.
        EXPECT_GE(edited.replace(QStringLiteral("ИП Соколов Иван Петрович"),
                                 QStringLiteral("ИП Соколов И. П. (правка)")),
                  1);
        edited.save(opened.first());
        // The second click on the same day must write a new file instead of overwriting the edited
        // one.
        open->click();
        return int(QDialog::Accepted);
    });
    w.window->openContract();
    EXPECT_EQ(w.prompts.messages(), QStringList());
    ASSERT_EQ(opened.size(), 2);
    const QString day = QDate::currentDate().toString(u"dd.MM.yyyy");
    EXPECT_EQ(QFileInfo(opened.at(0)).fileName(),
              QStringLiteral("Договор Иванов Пётр %1.docx").arg(day));
    // The second file of the day gets a " (2)" suffix added before the extension.
    EXPECT_EQ(QFileInfo(opened.at(1)).fileName(),
              QStringLiteral("Договор Иванов Пётр %1 (2).docx").arg(day));
    office::DocxDocument first;
    first.load(opened.at(0));
    EXPECT_TRUE(first.plainText().contains(QStringLiteral("ИП Соколов И. П. (правка)")));
    office::DocxDocument second;
    second.load(opened.at(1));
    EXPECT_TRUE(second.plainText().contains(QStringLiteral("ИП Соколов Иван Петрович")));
}

// "Экспорт договора в PDF" twice the same day: the first contract and its
// PDF, edited since, stay; the second pair goes beside them.
TEST(ContractWindow, ASecondPdfOfTheDayLeavesTheFirstAlone)
{
    // Skipped when LibreOffice is not available, since the PDF export needs it.
    RUVO_REQUIRE_TOOL(test::Tool::LibreOffice);
    Window w;
    QStringList opened;
    w.prompts.answerDialog([&](QDialog &d) {
        auto &contract = static_cast<ContractWindow &>(d);
        contract.openFile = [&opened](const QString &path) {
            opened << path;
            return true;
        };
        auto *pdf = child<QPushButton>(&d, "spdPDF");
        for (int i = 0; i < 2; ++i) {
            pdf->click();
            // Each export finishes in the background, and the wait for it gives up after 180000
            // ms.
            EXPECT_TRUE(test::waitUntil([&] { return !contract.isBusy(); }, 180000));
            if (opened.size() != 1)
                break;
            if (i == 0) {
                // After the first export, the PDF and the docx next to it are overwritten to stand
                // for edits made by the user.
                for (const QString &suffix : {QStringLiteral(".pdf"), QStringLiteral(".docx")}) {
                    QFile f(QFileInfo(opened.first()).absolutePath() + u'/'
                            + QFileInfo(opened.first()).completeBaseName() + suffix);
                    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << f.fileName().toStdString();
                    f.write("edited by the user");
                }
            }
        }
        return int(QDialog::Accepted);
    });
    w.window->openContract();
    EXPECT_EQ(w.prompts.messages(), QStringList());
    ASSERT_EQ(opened.size(), 2);
    const QString base = QFileInfo(opened.first()).absolutePath()
        + QStringLiteral("/Договор Иванов Пётр ") + QDate::currentDate().toString(u"dd.MM.yyyy");
    EXPECT_EQ(opened.at(0), base + QStringLiteral(".pdf"));
    EXPECT_EQ(opened.at(1), base + QStringLiteral(" (2).pdf"));
    for (const QString &suffix : {QStringLiteral(".pdf"), QStringLiteral(".docx")}) {
        QFile f(base + suffix);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        EXPECT_EQ(f.readAll(), QByteArray("edited by the user")) << f.fileName().toStdString();
        // The second pair must exist and must not be empty.
        EXPECT_TRUE(QFileInfo(base + QStringLiteral(" (2)") + suffix).size() > 0)
            << suffix.toStdString();
    }
}

// A template that names the contractor only in its page header: the
// contractor is still looked up, every header, footer and note is filled,
// and what stays unfilled there is reported.
TEST(ContractWindow, HeadersFootersAndNotesAreFilledAndChecked)
{
    Window w;
    // Wraps the text in a single paragraph, run and text element.
    const auto para = [](const QString &text) {
        return QStringLiteral("<w:p><w:r><w:t>") + text + QStringLiteral("</w:t></w:r></w:p>");
    };
    // Builds a complete XML part whose root element is in the WordprocessingML namespace.
    const auto part = [](const char *root, const QString &inner) {
        return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:") + root
            + " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
            + inner.toUtf8() + "</w:" + root + ">";
    };
    const QString source = w.dir.filePath(QStringLiteral("с колонтитулами.docx"));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A minimal template package: content types, a body naming the customer, two headers, a
        // footer and a footnote. Each placeholder is written in square brackets.
        f.write(office::ZipPackage::write(
            {{QStringLiteral("[Content_Types].xml"),
              "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/"
              "2006/content-types\"><Default Extension=\"xml\" ContentType=\"application/xml\"/>"
              "</Types>"},
             {QStringLiteral("word/document.xml"),
              part("document",
                   QStringLiteral("<w:body>") + para(QStringLiteral("Договор с [заказчик]"))
                       + QStringLiteral("</w:body>"))},
             {QStringLiteral("word/header1.xml"),
              part("hdr", para(QStringLiteral("Подрядчик: [подрядчик]")))},
             // The first-page variant.
             {QStringLiteral("word/header2.xml"),
              part("hdr", para(QStringLiteral("БИК [бик], объект [объект]")))},
             {QStringLiteral("word/footer1.xml"), part("ftr", para(QStringLiteral("Р/с [рсчет]")))},
             {QStringLiteral("word/footnotes.xml"),
              part("footnotes",
                   QStringLiteral("<w:footnote w:id=\"1\">")
                       + para(QStringLiteral("Заказчик [заказчик]"))
                       + QStringLiteral("</w:footnote>"))}}));
    }
    QString opened;
    w.prompts.answerDialog([&](QDialog &d) {
        auto &contract = static_cast<ContractWindow &>(d);
        contract.openFile = [&opened](const QString &path) {
            opened = path;
            return true;
        };
        // This button asks for a template file. The question is answered by the answerFileName
        // call below, which is registered before the window opens.
        child<QToolButton>(&d, "SpeedButton1")->click();
        EXPECT_EQ(contract.templatePath(), source);
        contract.produce(ContractWindow::Output::Open);
        // No object in the document: the first-page header keeps its placeholder.
        EXPECT_EQ(contract.lastResult().unfilled, QStringList {QStringLiteral("[объект]")});
        return int(QDialog::Accepted);
    });
    w.prompts.answerFileName(source);
    w.window->openContract();
    EXPECT_EQ(w.prompts.messages(), QStringList());
    // The filled document is written to a different path from the template.
    ASSERT_NE(opened, source);
    QFile f(opened);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << opened.toStdString();
    // The written package is read back part by part, with size limits passed to ZipPackage::read.
    const auto parts = office::ZipPackage::read(f.readAll(), 1 << 24, 1 << 26);
    const auto text = [&](const char *name) {
        return QString::fromUtf8(parts.value(QString::fromLatin1(name)));
    };
    EXPECT_TRUE(text("word/document.xml").contains(QStringLiteral("Договор с Иванов Пётр")));
    EXPECT_TRUE(
        text("word/header1.xml").contains(QStringLiteral("Подрядчик: ИП Соколов Иван Петрович")))
        << text("word/header1.xml").toStdString();
    // BIK is filled from the contractor, while [объект] stays as it was because the document has
    // no object.
    EXPECT_TRUE(text("word/header2.xml").contains(QStringLiteral("БИК 044525225, объект [объект]")))
        << text("word/header2.xml").toStdString();
    EXPECT_TRUE(text("word/footer1.xml").contains(QStringLiteral("Р/с 40702810900000012345")))
        << text("word/footer1.xml").toStdString();
    EXPECT_TRUE(text("word/footnotes.xml").contains(QStringLiteral("Заказчик Иванов Пётр")));
}

} // namespace
