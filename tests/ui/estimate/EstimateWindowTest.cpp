/*
 * Drives the estimate inside the full main window: it types into cells through the view's own line
 * edit editor and presses keys the way a user does. The Window fixture adds helpers on top of the
 * main window fixture. They read line edits and labels by object name, find an open cell editor,
 * type and confirm with Enter, send key press and release pairs, and set a name directly through
 * the model. The tests cover typed arithmetic and refusals, Ctrl+Z undo, the materials box under
 * coefficients, the coefficient detail panel, a new document, and a coefficient typed with a
 * point.
 */
#include "core/coefficients/CoefficientSet.h"
#include "core/coefficients/DocumentCoefficients.h"
#include "core/data/Databases.h"
#include "ui/UiTestSupport.h"
#include "ui/estimate/EstimateModel.h"
#include "ui/estimate/EstimateTab.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

using namespace ruvo;
using enum Coefficient::Target;
using enum Coefficient::Direction;
using enum Coefficient::Form;

namespace {

// Totals group thousands with a no-break space, so the expected texts are built with it.
const QChar nbsp(0x00A0);

struct Window : test::MainWindowFixture
{
    EstimateTab *tab() { return window->estimateTab(); }
    EstimateGrid &grid() { return tab()->grid(); }
    QTableView *view() { return tab()->view(); }
    QString text(const char *name)
    {
        return window->findChild<QLineEdit *>(QString::fromLatin1(name))->text();
    }
    QString label(const char *name)
    {
        return window->findChild<QLabel *>(QString::fromLatin1(name))->text();
    }
    QWidget *editorAt(int row, int column)
    {
        // Returns the widget open on that cell, or null when no editor is open there.
        return view()->indexWidget(tab()->model()->index(row, column));
    }
    // Types into a cell through the grid's own editor and presses Enter.
    void typeInto(int row, int column, const QString &typed)
    {
        const QModelIndex idx = tab()->model()->index(row, column);
        view()->setFocus();
        view()->setCurrentIndex(idx);
        // A refused value leaves the editor open, so a new edit is requested only when no editor
        // is already on the cell.
        if (!editorAt(row, column))
            view()->edit(idx);
        auto *editor = qobject_cast<QLineEdit *>(editorAt(row, column));
        ASSERT_NE(editor, nullptr);
        // The old text is selected and deleted first, so the typed text replaces it.
        editor->selectAll();
        editor->del();
        test::typeText(editor, typed);
        key(editor, Qt::Key_Return);
    }
    void key(QWidget *w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
        // Events are processed after each key, so whatever the key queued has run before the test
        // looks.
        QApplication::processEvents();
    }
    void name(int row, const QString &text)
    {
        EstimateModel *m = tab()->model();
        // Sets the name through the model directly, without opening an editor.
        m->setData(m->index(row, colNameRabDoc), text, Qt::EditRole);
    }
};

// A quantity typed as a sum is calculated, text that is no number is refused
// and told, a cleared price takes the sum out, and Ctrl+Z takes typed values
// back one by one.
TEST(EstimateWindow, TypedValuesAreCalculatedRefusedClearedAndUndone)
{
    Window w;
    ASSERT_EQ(w.grid().rowCount(), 1);
    w.name(0, QStringLiteral("Штукатурка стен"));
    w.typeInto(0, colPriceDoc, QStringLiteral("100"));
    // The quantity 2*9 is evaluated to 18, and Edit6 shows 100 × 18 = 1 800,00.
    w.typeInto(0, colKolvoDoc, QStringLiteral("2*9"));
    EXPECT_EQ(w.grid().row(0).quantity(), QStringLiteral("18"));
    EXPECT_EQ(w.text("Edit6"), QStringLiteral("1") + nbsp + QStringLiteral("800,00"));

    // Text that is no number leaves the old 18 in place, and the status line quotes the refused
    // text.
    w.typeInto(0, colKolvoDoc, QStringLiteral("абв"));
    EXPECT_EQ(w.grid().row(0).quantity(), QStringLiteral("18"));
    EXPECT_TRUE(w.label("StatusLabel").contains(QStringLiteral("«абв»")))
        << w.label("StatusLabel").toStdString();
    // The cell is open again for the value to be typed anew.
    QWidget *editor = w.editorAt(0, colKolvoDoc);
    ASSERT_NE(editor, nullptr);
    w.key(editor, Qt::Key_Escape);

    // Clearing the price empties the sum and brings Edit6 to 0,00. If the view has opened another
    // editor afterwards, it is closed.
    w.typeInto(0, colPriceDoc, QString());
    EXPECT_EQ(w.grid().row(0).sum(), QString());
    EXPECT_EQ(w.text("Edit6"), QStringLiteral("0,00"));
    if (QWidget *open = w.editorAt(0, colKolvoDoc))
        w.key(open, Qt::Key_Escape);

    w.view()->setFocus();
    // Two undos are enough to empty the quantity, so the refused text added no undo step. The
    // first undo brings the price back, the second the quantity.
    w.key(w.view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.grid().row(0).price(), QStringLiteral("100"));
    EXPECT_EQ(w.text("Edit6"), QStringLiteral("1") + nbsp + QStringLiteral("800,00"));
    w.key(w.view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.grid().row(0).quantity(), QString());
    EXPECT_EQ(w.text("Edit6"), QStringLiteral("0,00"));
}

// The materials box shows how its figure comes about, the detail panel ends
// on the window's total, and "Создать" leaves nothing of the document before.
TEST(EstimateWindow, MaterialsBoxDetailPanelAndANewDocument)
{
    Window w;
    SqliteDatabase &estimate = w.databases->estimate().db();
    // Five units of a material at 100 make 500 of materials.
    estimate.exec(QStringLiteral(
        "INSERT INTO materials (namemat, kolvo, price) values ('Плитка', '5', '100')"));
    // Two user coefficients each add 10% to materials, which on the 500 gives the 100 of mark-up
    // shown in the label. The numbered spin boxes and switches are set, and the VAT switch turned
    // on, within this single apply call.
    w.session->coefficients()->apply([](SqliteDatabase &db) {
        for (const char *title : {"Доставка материалов, %", "Подъём материалов, %"}) {
            ASSERT_TRUE(CoefficientSet::addUser(db,
                                                {QString::fromUtf8(title), Percent,
                                                 QStringLiteral("10"), Increase, Materials})
                            .isEmpty());
        }
        for (const auto &[n, value] :
             {std::pair {6, "5"}, {7, "10"}, {8, "20"}, {9, "10"}, {10, "10"}}) {
            CoefficientSet::setValue(db, QStringLiteral("SpinBox%1").arg(n),
                                     QString::fromUtf8(value));
            CoefficientSet::setChecked(db, QStringLiteral("CheckBox%1").arg(n), true);
        }
        CoefficientSet::writeVatSwitch(db, Coefficient::VatMode::AddedOnTop, true);
    });
    w.name(0, QStringLiteral("Укладка плитки"));
    w.typeInto(0, colPriceDoc, QStringLiteral("100"));
    w.typeInto(0, colKolvoDoc, QStringLiteral("10"));
    // Edit4 holds the figure the label leads up to: 500 + 100 − 30 = 570.
    EXPECT_EQ(w.text("Edit4"), QStringLiteral("570,00"));
    EXPECT_EQ(w.label("labSumMat"),
              QStringLiteral("Стоимость материалов 500 + удорожание "
                             "материалов 100 - скидка на материалы 30 = "));
    EXPECT_EQ(w.text("Edit5"), QStringLiteral("2") + nbsp + QStringLiteral("004,00"));

    w.window->findChild<QToolButton *>(QStringLiteral("spdViewKoef"))->click();
    auto *lines = w.window->findChild<QTableWidget *>(QStringLiteral("StringGridKoef"));
    ASSERT_NE(lines, nullptr);
    ASSERT_GT(lines->rowCount(), 0);
    // The last line of the detail panel, in its third column, must equal the window total.
    EXPECT_EQ(lines->item(lines->rowCount() - 1, 2)->text(), w.text("Edit5"));

    // Answering No to the save question lets Создать discard the document unsaved. Afterwards the
    // materials figure is zero, its box is hidden and the label is bare.
    w.prompts.answerYesNoCancel(Prompts::Answer::No);
    w.window->findChild<QAction *>(QStringLiteral("spdCreate"))->trigger();
    QApplication::processEvents();
    EXPECT_EQ(w.text("Edit4"), QStringLiteral("0,00"));
    EXPECT_EQ(w.label("labSumMat"), QStringLiteral("Стоимость материалов"));
    EXPECT_FALSE(w.window->findChild<QLineEdit *>(QStringLiteral("Edit4"))->isVisible());
}

// A coefficient value typed with a point is the number typed, in the main
// window's panel as in the grid.
TEST(EstimateWindow, CoefficientValueTakesAPointForTheDecimalSign)
{
    Window w;
    auto *spin = w.window->findChild<QDoubleSpinBox *>(QStringLiteral("SpinBox5"));
    ASSERT_NE(spin, nullptr);
    spin->setFocus();
    spin->selectAll();
    test::typeText(spin, QStringLiteral("12.5"));
    QApplication::processEvents();
    // The spin box holds 12.5, and the fifth coefficient read back from the database stores the
    // value with a comma.
    EXPECT_DOUBLE_EQ(spin->value(), 12.5);
    const QList<Coefficient> set = CoefficientSet::readAll(w.session->coefficients()->db());
    EXPECT_EQ(set.at(4).value, QStringLiteral("12,5"));
}

} // namespace
