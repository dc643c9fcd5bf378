/*
 * Tests the catalogue panel's copy, recalculate, brigade mode and note windows over a working
 * folder with known rows. The Panel fixture empties both price tables and both resource tables,
 * refills them in one transaction and reopens the panel. Each test triggers a panel action and
 * answers the dialog it opens with a callback that inspects and clicks it. It then checks the
 * prompts and the tables left behind.
 */
#include "core/catalogue/RateNote.h"
#include "ui/catalogue/CopyRatesDialog.h"
#include "ui/catalogue/RateNoteDialog.h"
#include "ui/catalogue/RecalculateRatesDialog.h"
#include "ui/coefficients/DecimalSpinBox.h"

#include "CataloguePanelFixture.h"
#include "ui/UiTestSupport.h"
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace ruvo;
using Kind = test::RecordingPrompts::Kind;

namespace {

// A working folder whose "Мои расценки" hold three rows and one resource,
// and "Расценки 2" two rows of their own; a panel on it.
struct Panel : test::CataloguePanelFixture
{
    Panel() : CataloguePanelFixture(false)
    {
        SqliteDatabase &db = this->db();
        Transaction t(db);
        // Row '1' is a section without a price. '1-1' has the price 1 200 and the coefficient 0,02
        // and is linked to the resource Гипс through a1. '1-2' has the range 350-400 and no
        // coefficient.
        for (const char *sql :
             {"DELETE FROM price1", "DELETE FROM price2", "DELETE FROM resurs1",
              "DELETE FROM resurs2",
              "INSERT INTO price1 (edras, nameras, edizm, rub, rec, koef) VALUES "
              "('1', 'Стены', '', '', '', ''), ('1-1', 'Штукатурка', 'м2', '1 200', 'a1', '0,02'),"
              "('1-2', 'Шпаклёвка', 'м2', '350-400', 'a2', '')",
              "INSERT INTO resurs1 (name, edizm, cena, ras, norma) VALUES "
              "('Гипс', 'кг', '12', 'a1', '9')",
              "INSERT INTO price2 (edras, nameras, edizm, rub) VALUES ('7', 'Старое', '', ''), "
              "('7-1', 'Старая работа', 'шт', '5')"})
            db.exec(QString::fromUtf8(sql));
        t.commit();
        // Reopening makes the panel read the rows written here.
        reopen();
    }
    SqliteDatabase &db() { return catalogueDb(); }
    QStringList names(const QString &table)
    {
        QStringList n;
        // Ordering by id gives the names in insertion order, so two tables can be compared row by
        // row.
        for (const QStringList &r : db().query(QStringLiteral("SELECT nameras FROM ") + table
                                               + QStringLiteral(" ORDER BY id"))
                                        .rows)
            n << r.first();
        return n;
    }
    QStringList shownNames() const { return shown(&CatalogueRow::nameras); }
};

QPushButton *button(QDialog &d, const char *name)
{
    return d.findChild<QPushButton *>(QString::fromLatin1(name));
}

QStringList texts(const QList<QRadioButton *> &buttons)
{
    QStringList t;
    for (const QRadioButton *b : buttons)
        t << b->text();
    return t;
}

} // namespace

TEST(CatalogueCopyWindows, CopyIntoTheOtherCatalogue)
{
    Panel p;
    p.panel->showPrices2();
    QAction *copy = p.action("ToolCopyRas");
    ASSERT_TRUE(copy && copy->isEnabled());

    // A failure says so and keeps the window open; the target is whole.
    p.db().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON price1 BEGIN "
                               "SELECT RAISE(ABORT, 'disk full'); END"));
    // Clicking the corner button runs the copy inside the dialog. On failure the dialog is not
    // accepted, so its result stays Rejected.
    p.prompts.answerDialog([](QDialog &d) {
        auto &w = dynamic_cast<CopyRatesDialog &>(d);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Копирование расценок"));
        EXPECT_EQ(w.findChild<QGroupBox *>()->title(),
                  QStringLiteral("Копировать \"Расценки 2\" в ...  "));
        EXPECT_EQ(texts(w.targetButtons()),
                  (QStringList {QStringLiteral("Мои расценки"),
                                QStringLiteral("Расценки на сервере Руво")}));
        EXPECT_TRUE(w.targetButtons().at(0)->isChecked());
        // The server target is listed but disabled, with a tooltip.
        EXPECT_FALSE(w.targetButtons().at(1)->isEnabled());
        EXPECT_FALSE(w.targetButtons().at(1)->toolTip().isEmpty());
        button(w, "CornerButton1")->click();
        EXPECT_EQ(w.result(), QDialog::Rejected);
        return w.result();
    });
    copy->trigger();
    // One error, and price1 and resurs1 are as before the attempt: three rows and one resource.
    EXPECT_EQ(p.prompts.texts(Kind::Error), QStringList {QStringLiteral("Копирование не удалось")});
    EXPECT_EQ(p.names(QStringLiteral("price1")).size(), 3);
    EXPECT_EQ(p.db().scalar(QStringLiteral("SELECT count(*) FROM resurs1")), QStringLiteral("1"));

    p.db().exec(QStringLiteral("DROP TRIGGER refuse"));
    p.prompts.clear();
    p.panel->showMyPrices();
    p.prompts.answerDialog([](QDialog &d) {
        button(d, "CornerButton1")->click();
        return d.result();
    });
    copy->trigger();
    // All three rows are copied, the section row among them.
    EXPECT_EQ(p.prompts.messages(), QStringList {QStringLiteral("Скопировано\nРасценок: 3")});
    // price2 now holds exactly price1's names; its own two rows are gone.
    EXPECT_EQ(p.names(QStringLiteral("price2")), p.names(QStringLiteral("price1")));
    // The resource is copied with its link a1.
    EXPECT_EQ(p.db().scalar(QStringLiteral("SELECT ras FROM resurs2")), QStringLiteral("a1"));
    p.panel->showPrices2();
    EXPECT_EQ(p.shownNames(), p.names(QStringLiteral("price1")));
}

TEST(CatalogueCopyWindows, BrigadeModeTakesCopyAndRecalculationAway)
{
    Panel p;
    QAction *brigade = p.action("spdRasBrig");
    // Entering brigade mode disables copy and recalculation but leaves note editing enabled.
    brigade->trigger();
    ASSERT_TRUE(p.panel->brigadeMode());
    EXPECT_FALSE(p.action("ToolCopyRas")->isEnabled());
    EXPECT_FALSE(p.action("ToolCalcRas")->isEnabled());
    EXPECT_TRUE(p.action("ToolEditPrimRas")->isEnabled());
    // Leaving the mode enables both actions again.
    brigade->trigger();
    EXPECT_TRUE(p.action("ToolCopyRas")->isEnabled());
    EXPECT_TRUE(p.action("ToolCalcRas")->isEnabled());
}

TEST(CatalogueCopyWindows, RecalculateIntoAnotherCurrency)
{
    Panel p;
    // The factor comes from the current row's coefficient.
    p.panel->selectRow(1);
    p.prompts.answerDialog([](QDialog &d) {
        auto &w = dynamic_cast<RecalculateRatesDialog &>(d);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Пересчитать \"Мои расценки\""));
        EXPECT_EQ(w.factorField()->text(), QStringLiteral("0,020"));
        EXPECT_EQ(texts(w.sourceButtons()), currencyNames());
        EXPECT_TRUE(w.sourceButtons().first()->isChecked());
        EXPECT_TRUE(w.destinationButtons().first()->isChecked());
        // Rejecting leaves every table as it was.
        return int(QDialog::Rejected);
    });
    p.action("ToolCalcRas")->trigger();
    // Row 2 has no coefficient, so the factor shows 1,000.
    p.panel->selectRow(2);

    p.prompts
        .answerDialog([](QDialog &d) {
            auto &w = dynamic_cast<RecalculateRatesDialog &>(d);
            EXPECT_EQ(w.factorField()->text(), QStringLiteral("1,000"));
            w.destinationButtons().at(1)->setChecked(true);
            QLineEdit *field = w.factorField()->findChild<QLineEdit *>();
            field->selectAll();
            // 1.5 typed with a point is taken as the factor 1,5.
            test::typeText(field, QStringLiteral("1.5"));
            button(w, "CornerButton1")->click();
            return w.result();
        })
        .answerConfirm(true);
    p.action("ToolCalcRas")->trigger();
    EXPECT_EQ(p.prompts.texts(Kind::Confirm),
              QStringList {QStringLiteral("Пересчитать Рубль РФ  в  Доллар США?")});
    EXPECT_EQ(p.prompts.messages(), QStringList {QStringLiteral("Готово")});
    // Each price is multiplied into dol: 1 200 × 1,5 = 1800, both ends of 350-400 become 525-600,
    // and the empty section price stays empty.
    EXPECT_EQ(p.db().query(QStringLiteral("SELECT rub, dol FROM price1 ORDER BY id")).rows,
              (QList<QStringList> {{"", ""}, {"1 200", "1800"}, {"350-400", "525-600"}}));
    // The catalogue shows the new column.
    EXPECT_EQ(p.panel->currency(), 1);
    EXPECT_EQ(p.panel->findChild<QComboBox *>(QStringLiteral("EditValuta"))->currentIndex(), 1);
    EXPECT_EQ(p.panel->model()->row(2).price, QStringLiteral("525-600"));
}

TEST(CatalogueCopyWindows, EditTheNoteToRates)
{
    Panel p;
    const QString file = RateNote::filePath(p.paths.sh());
    // Without the file, the dialog shows RateNote's default lines.
    QFile::remove(file);
    p.prompts.answerDialog([](QDialog &d) {
        auto &w = dynamic_cast<RateNoteDialog &>(d);
        EXPECT_EQ(w.objectName(), QStringLiteral("TRedPrimRas"));
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Примечание к расценкам"));
        EXPECT_EQ(w.memo()->toPlainText().split(u'\n'), RateNote::defaultLines());
        w.memo()->setPlainText(QStringLiteral("Цены без НДС.\nВывоз мусора отдельно."));
        // Button1 accepts the dialog, and the text is written to the note file.
        button(w, "Button1")->click();
        return w.result();
    });
    p.action("ToolEditPrimRas")->trigger();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file holds each line followed by a newline, read back as UTF-8.
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("Цены без НДС.\nВывоз мусора отдельно.\n"));
    EXPECT_TRUE(p.prompts.messages().isEmpty());
}
