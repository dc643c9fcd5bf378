#include "core/TestSupport.h"
#include "core/app/AppSettings.h"
#include "core/app/EstimateSession.h"
#include "core/data/Databases.h"
#include "core/estimate/EstimateTestRows.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/Ks2Template.h"
#include "core/parties/CustomerRegistry.h"
#include "office/Workbook.h"
#include "ui/UiTestSupport.h"
#include "ui/app/MainWindow.h"
#include "ui/output/Ks2ActDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

using namespace ruvo;

namespace {

struct Window : test::MainWindowFixture
{
    MainWindow *form = window.get();
    Databases *module = databases.get();

    template<typename T>
    T *in(QWidget *w, const char *name)
    {
        return w->findChild<T *>(QString::fromLatin1(name));
    }
    QComboBox *mainBox(const char *name) { return in<QComboBox>(form, name); }
    QLineEdit *edit(const char *name) { return in<QLineEdit>(form->ks2ActDialog(), name); }
    QComboBox *box(const char *name) { return in<QComboBox>(form->ks2ActDialog(), name); }
    SqliteDatabase &people() { return module->parties().db(); }

    void addCustomer(const QString &name, const QStringList &objects)
    {
        CustomerRegistry registry(module->parties().db(), module->cashBook().db());
        CustomerRecord r;
        r.name = name;
        r.address = QStringLiteral("г. Тула");
        ASSERT_TRUE(registry.save(r, QString()).succeeded());
        for (const QString &o : objects)
            registry.addObject(name, o);
    }
    void pick(const char *name, const QString &text)
    {
        QComboBox *b = mainBox(name);
        b->setCurrentText(text);
        emit b->lineEdit()->editingFinished();
    }
    void chooseKs2()
    {
        QComboBox *kind = mainBox("ComboBox3");
        kind->setCurrentIndex(2);
        emit kind->activated(2);
        QApplication::processEvents();
    }
    // Typing, key by key, as the user does.
    void typeInto(QLineEdit *e, const QString &text)
    {
        e->clear();
        for (QChar c : text) {
            e->insert(QString(c));
            emit e->textEdited(e->text());
        }
    }
};

} // namespace

// Showing the window keeps the document's object and contract number;
// typing writes nothing until the edit is committed, and then only the
// document's object of this customer.
TEST(Ks2ActWindow, ShowingKeepsTheDocumentAndEditsReachTheRegisterOnCommit)
{
    Window w;
    w.addCustomer(QStringLiteral("Иванов"), {QStringLiteral("Дача"), QStringLiteral("Квартира")});
    w.addCustomer(QStringLiteral("Петров"), {QStringLiteral("Квартира")});
    w.pick("ComboBoxZakaz", QStringLiteral("Иванов"));
    w.pick("ComboBoxObject", QStringLiteral("Квартира"));
    w.session->setKs2({{QStringLiteral("EditNumDoc"), QStringLiteral("77")},
                       {QStringLiteral("EditSdal"), QStringLiteral("Сидоров")}});
    w.chooseKs2();
    Ks2ActDialog *dialog = w.form->ks2ActDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->objectName(), QStringLiteral("FormKS2"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Данные Акт КС-2"));
    EXPECT_EQ(w.box("ComboBoxObject")->currentText(), QStringLiteral("Квартира"));
    EXPECT_EQ(w.edit("EditNumDoc")->text(), QStringLiteral("77"));
    EXPECT_EQ(w.edit("EditSdal")->text(), QStringLiteral("Сидоров"));
    EXPECT_EQ(w.edit("ZEditAddress")->text(), QStringLiteral("г. Тула"));

    const auto siteOf = [&w](const char *customer, const char *object) {
        return w.people().scalar(
            QStringLiteral("SELECT namebuild FROM object WHERE fio=? AND object=?"),
            {QString::fromUtf8(customer), QString::fromUtf8(object)});
    };
    w.typeInto(w.edit("EditNameWork"), QStringLiteral("Жилой дом"));
    EXPECT_EQ(siteOf("Иванов", "Квартира"), QString());
    emit w.edit("EditNameWork")->editingFinished();
    EXPECT_EQ(siteOf("Иванов", "Квартира"), QStringLiteral("Жилой дом"));
    EXPECT_EQ(siteOf("Иванов", "Дача"), QString());
    EXPECT_EQ(siteOf("Петров", "Квартира"), QString());
    EXPECT_EQ(w.people().scalar(QStringLiteral("SELECT COUNT(*) FROM object WHERE fio='Иванов'")),
              QStringLiteral("2"));
    EXPECT_TRUE(w.session->isModified());

    // The session holds what the window shows, the type of work as its text.
    const Ks2ActData stored = Ks2ActData::fromRows(w.session->ks2());
    EXPECT_EQ(stored.workName, QStringLiteral("Жилой дом"));
    EXPECT_EQ(stored.contractNumber, QStringLiteral("77"));
    bool typeAsText = false;
    for (const auto &[key, value] : w.session->ks2())
        typeAsText |= key == u"ComboBoxTypeWork" && value == u"Наименование стройки";
    EXPECT_TRUE(typeAsText);
}

TEST(Ks2ActWindow, GroundTextOwnersAndTheExportedAct)
{
    Window w;
    w.addCustomer(QStringLiteral("Иванов"), {QStringLiteral("Дача")});
    w.pick("ComboBoxZakaz", QStringLiteral("Иванов"));
    w.in<QLineEdit>(w.form, "NumericSmeta")->setText(QStringLiteral("12"));
    w.session->grid().setRows(
        {test::pricedPosition(QStringLiteral("01-01"), QStringLiteral("Стяжка"), QStringLiteral("м2"),
                        QStringLiteral("10"), QStringLiteral("150"))});
    w.chooseKs2();
    Ks2ActDialog *dialog = w.form->ks2ActDialog();
    ASSERT_TRUE(dialog);

    QComboBox *type = w.box("ComboBoxTypeWork");
    type->setCurrentIndex(1);
    emit type->activated(1);
    EXPECT_FALSE(w.edit("AddressWork")->isEnabled());
    EXPECT_TRUE(w.edit("EditNameWork")->text().startsWith(QStringLiteral("Смета № 12, договор № ")));
    w.typeInto(w.edit("EditNumDoc"), QStringLiteral("45"));
    EXPECT_TRUE(w.edit("EditNameWork")->text().startsWith(
        QStringLiteral("Смета № 12, договор № 45, счёт № 1 от ")));

    w.in<QRadioButton>(dialog, "RadioButton2")->setChecked(true);
    EXPECT_FALSE(w.edit("EditDolPrinal")->isVisibleTo(dialog));
    EXPECT_TRUE(w.edit("EditNumKv")->isVisibleTo(dialog));
    w.typeInto(w.edit("EditNumKv"), QStringLiteral("14"));
    w.typeInto(w.edit("EditPrinal"), QStringLiteral("Иванов И. И."));
    dialog->accept();

    DocumentTemplates::writeMissingTemplates(w.paths.sh());
    const ExportResult r = w.session->exportAs(StartupSettings(),
                                               {w.paths.sh(), w.paths.sm(), {}, {}});
    ASSERT_TRUE(r.ok()) << r.message.toStdString() << r.details.toStdString();
    office::Workbook book;
    book.load(r.outputPath);
    const office::Worksheet &s = *book.sheet(0);
    using namespace Ks2Template::Col;
    EXPECT_EQ(s.text(Ks2Template::Row::construction, B), QStringLiteral("Основание"));
    EXPECT_EQ(s.text(Ks2Template::Row::contractNumber, AD), QStringLiteral("45"));
    EXPECT_TRUE(s.text(Ks2Template::Row::customer, E).startsWith(QStringLiteral("Иванов, г. Тула")));
    int accepted = 0;
    for (int row = 1; row <= s.lastRow() && !accepted; ++row)
        accepted = s.text(row, C) == u"Принял № кв." ? row : 0;
    ASSERT_GT(accepted, 0);
    EXPECT_EQ(s.text(accepted, G), QStringLiteral("14"));
    EXPECT_EQ(s.text(accepted, U), QStringLiteral("Иванов И. И."));
}
