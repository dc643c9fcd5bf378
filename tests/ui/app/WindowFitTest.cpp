// Every window fits the common screens: its minimum size fits under a title
// bar, and shown there no control sticks out of its parent or is squeezed
// below the size its text needs. Only a scroll area may hide the lower part
// of its contents; nothing scrolls sideways.
#include "core/coefficients/CoefficientSet.h"
#include "core/coefficients/DocumentCoefficients.h"
#include "core/data/Databases.h"
#include "ui/cash/CashBookWindow.h"
#include "ui/UiTestSupport.h"
#include "ui/catalogue/CatalogueModel.h"
#include "ui/catalogue/CataloguePanel.h"
#include "ui/catalogue/GridSearchDialog.h"
#include "ui/coefficients/AddCoefficientDialog.h"
#include "ui/coefficients/CoefficientEditorDialog.h"
#include "ui/estimate/DocumentParamsDialog.h"
#include "ui/estimate/EstimateModel.h"
#include "ui/estimate/EstimateTab.h"
#include "ui/help/HelpWindow.h"
#include "ui/output/HeadingTextsDialog.h"
#include "ui/parties/ContractorsWindow.h"
#include "ui/parties/CustomersWindow.h"
#include "ui/parties/DocumentSearchWindow.h"
#include "ui/parties/DocumentsFolderDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace ruvo;

namespace {

struct Screen
{
    const char *name;
    QSize size;
};
const Screen kScreens[] = {{"1366x768", QSize(1366, 768)}, {"1600x1000", QSize(1600, 1000)}};

// What a window manager takes for the title bar of a window.
constexpr int kTitleBar = 32;

QSize clientArea(const Screen &screen)
{
    return screen.size - QSize(0, kTitleBar);
}

QString describe(const QWidget *w)
{
    QString text;
    if (auto *label = qobject_cast<const QLabel *>(w))
        text = label->text();
    else if (auto *button = qobject_cast<const QAbstractButton *>(w))
        text = button->text();
    QString out = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        out += QLatin1Char(' ') + w->objectName();
    if (!text.isEmpty())
        out += QStringLiteral(" \"%1\"").arg(text.left(40));
    return out;
}

QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A caption is cut when it gets less room than it asks for. (Fields scroll
// their text and are left out.)
bool showsCaption(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w))
        return !label->text().isEmpty();
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return !button->text().isEmpty();
    return false;
}

bool scrolledBy(const QWidget *parent)
{
    auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
    return area && area->viewport() == parent;
}

void collectCuts(const QWidget *parent, const QString &path, QStringList &out)
{
    for (QObject *o : parent->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow() || !w->isVisible())
            continue;
        const QString where = path + QStringLiteral(" > ") + describe(w);
        const QRect r = w->geometry();
        const QRect room = parent->rect();
        if (r.left() < room.left() || r.right() > room.right())
            out << where + QStringLiteral(": sideways outside its parent (%1 in %2)")
                               .arg(rectText(r), rectText(room));
        else if (!scrolledBy(parent) && (r.top() < room.top() || r.bottom() > room.bottom()))
            out << where + QStringLiteral(": outside its parent (%1 in %2)")
                               .arg(rectText(r), rectText(room));
        if (w->layout() && w->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored) {
            const QSize need = w->layout()->minimumSize();
            if (w->width() < need.width() || w->height() < need.height())
                out << where + QStringLiteral(": squeezed to %1x%2 below its layout's %3x%4")
                                   .arg(w->width())
                                   .arg(w->height())
                                   .arg(need.width())
                                   .arg(need.height());
        }
        if (showsCaption(w) && w->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored) {
            const QSize need = w->minimumSizeHint();
            if (w->width() < need.width() || w->height() < need.height())
                out << where + QStringLiteral(": cut to %1x%2, needs %3x%4")
                                   .arg(w->width())
                                   .arg(w->height())
                                   .arg(need.width())
                                   .arg(need.height());
        }
        collectCuts(w, where, out);
    }
}

// Shows `window` as it opens on `screen` (at its own size, as much of it as
// the screen holds) and lists what does not fit.
QStringList fitProblems(QWidget *window, const Screen &screen, const QString &shot)
{
    QStringList out;
    const QSize area = clientArea(screen);
    window->show();
    QApplication::processEvents();
    const QSize min = window->minimumSizeHint().expandedTo(window->minimumSize());
    if (min.width() > area.width() || min.height() > area.height())
        out << QStringLiteral("minimum size %1x%2 exceeds the screen's %3x%4")
                   .arg(min.width())
                   .arg(min.height())
                   .arg(area.width())
                   .arg(area.height());
    window->resize(window->size().boundedTo(area));
    QApplication::processEvents();
    if (window->width() > area.width() || window->height() > area.height())
        out << QStringLiteral("shown at %1x%2").arg(window->width()).arg(window->height());
    collectCuts(window, describe(window), out);
    // RUVO_FIT_SHOTS=folder keeps a picture of every window looked at.
    const QString folder = qEnvironmentVariable("RUVO_FIT_SHOTS");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        window->grab().save(
            QStringLiteral("%1/%2-%3.png").arg(folder, shot, QString::fromLatin1(screen.name)));
    }
    // Made as small as it goes, it may scroll but still cuts nothing.
    const QSize shown = window->size();
    window->resize(min);
    QApplication::processEvents();
    QStringList smallest;
    collectCuts(window, describe(window), smallest);
    for (const QString &problem : std::as_const(smallest))
        out << QStringLiteral("at its minimum size: ") + problem;
    window->resize(shown);
    QApplication::processEvents();
    return out;
}

struct Started : test::MainWindowFixture
{
    explicit Started(const Screen &screen) : test::MainWindowFixture(clientArea(screen)) { }
    DocumentCoefficients &coefficients() { return *session->coefficients(); }
};

TEST(WindowFit, MainWindowInEveryViewModeAndWhileRatesAreEdited)
{
    for (const Screen &screen : kScreens) {
        SCOPED_TRACE(screen.name);
        Started s(screen);
        const char *modes[] = {"main-50-50", "main-estimate", "main-rates"};
        for (int mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(mode);
            s.window->setViewMode(mode);
            const QStringList problems
                = fitProblems(s.window.get(), screen, QString::fromUtf8(modes[mode]));
            EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        }
        s.window->setViewMode(0);
        s.window->cataloguePanel()->setEditMode(true);
        const QStringList problems = fitProblems(s.window.get(), screen, QStringLiteral("main-edit"));
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        s.window->cataloguePanel()->setEditMode(false);
    }
}

// The materials box tells how its figure comes about in a long line; the
// line must not push the window past the screen.
TEST(WindowFit, LongMaterialsLineKeepsTheWindowOnTheScreen)
{
    const Screen &screen = kScreens[0];
    Started s(screen);
    SqliteDatabase &estimate = s.databases->estimate().db();
    estimate.exec(QStringLiteral(
        "INSERT INTO materials (namemat, kolvo, price) values ('Плитка', '5', '100000,55')"));
    s.coefficients().apply([](SqliteDatabase &db) {
        for (int n : {6, 7}) // the materials discount and the overheads
            CoefficientSet::setChecked(db, QStringLiteral("CheckBox%1").arg(n), true);
        ASSERT_TRUE(CoefficientSet::addUser(db, {QStringLiteral("Доставка материалов, %"),
                                                 Coefficient::Form::Percent, QStringLiteral("7,5"),
                                                 Coefficient::Direction::Increase,
                                                 Coefficient::Target::Materials})
                        .isEmpty());
        CoefficientSet::setChecked(db, QStringLiteral("CheckBox9"), true);
    });
    s.window->computeTotals();
    auto *label = s.window->findChild<QLabel *>(QStringLiteral("labSumMat"));
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(label->text().contains(QStringLiteral("удорожание материалов")))
        << label->text().toStdString();
    const QStringList problems = fitProblems(s.window.get(), screen, QStringLiteral("main-materials"));
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    // Cut short on the screen, the whole line is still there to read.
    EXPECT_EQ(label->toolTip().isEmpty(), label->width() >= label->sizeHint().width());
}

TEST(WindowFit, EveryDialogFitsTheScreen)
{
    struct Case
    {
        const char *shot;
        std::function<QWidget *(Started &)> open;
    };
    const Case cases[] = {
        {"parameters",
         [](Started &s) -> QWidget * { return s.window->parametersWindow(); }},
        {"coefficient-editor",
         [](Started &s) -> QWidget * {
             return new CoefficientEditorDialog(s.coefficients(), s.window.get());
         }},
        {"add-coefficient",
         [](Started &s) -> QWidget * {
             return new AddCoefficientDialog(s.coefficients(), s.window.get());
         }},
        {"rate-search",
         [](Started &s) -> QWidget * {
             s.window->cataloguePanel()->openSearch();
             return s.window->cataloguePanel()->findChild<GridSearchDialog *>();
         }},
        {"heading-texts", [](Started &s) -> QWidget * { return new HeadingTextsDialog(s.window.get()); }},
        {"help", [](Started &s) -> QWidget * { return new HelpWindow(s.window.get()); }},
        {"customers", [](Started &s) -> QWidget * { return s.window->customersWindow(); }},
        {"contractors", [](Started &s) -> QWidget * { return s.window->contractorsWindow(); }},
        {"documents-folder",
         [](Started &s) -> QWidget * { return new DocumentsFolderDialog(s.window.get()); }},
        {"document-search",
         [](Started &s) -> QWidget * {
             return new DocumentSearchWindow(*s.databases, s.window.get());
         }},
        {"cash-book", [](Started &s) -> QWidget * { return s.window->cashBookWindow(); }},
    };
    for (const Screen &screen : kScreens) {
        SCOPED_TRACE(screen.name);
        Started s(screen);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.shot);
            QWidget *window = c.open(s);
            ASSERT_NE(window, nullptr);
            const QStringList problems
                = fitProblems(window, screen, QString::fromLatin1(c.shot));
            EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
            window->hide();
        }
    }
}

// The detail drawer lies over the estimate grid only: the totals, the button
// that opened it and the money columns stay in sight, and it closes itself.
TEST(WindowFit, DetailDrawerLeavesTheTotalsAndMoneyColumnsFree)
{
    for (const Screen &screen : kScreens) {
        SCOPED_TRACE(screen.name);
        Started s(screen);
        auto *button = s.window->findChild<QToolButton *>(QStringLiteral("spdViewKoef"));
        ASSERT_NE(button, nullptr);
        button->click();
        QApplication::processEvents();
        auto *drawer = s.window->findChild<QWidget *>(QStringLiteral("MultiViewKoef"));
        ASSERT_NE(drawer, nullptr);
        ASSERT_TRUE(drawer->isVisible());
        const auto onWindow = [&](const QWidget *w) {
            return QRect(w->mapTo(s.window.get(), QPoint(0, 0)), w->size());
        };
        const QRect covered = onWindow(drawer);
        EXPECT_FALSE(covered.intersects(onWindow(button)));
        EXPECT_FALSE(covered.intersects(onWindow(s.window->estimateTab()->totalsRow())));
        QTableView *grid = s.window->estimateTab()->view();
        for (int column : {int(colKolvoDoc), int(colPriceDoc), int(colSumDoc)}) {
            const QPoint left = grid->viewport()->mapTo(
                s.window.get(), QPoint(grid->columnViewportPosition(column), 0));
            EXPECT_GE(left.x(), covered.right()) << column;
        }
        auto *close = drawer->findChild<QToolButton *>(QStringLiteral("btnCloseKoef"));
        ASSERT_NE(close, nullptr);
        close->click();
        EXPECT_FALSE(drawer->isVisible());
        button->click();
        EXPECT_TRUE(drawer->isVisible());
    }
}

// The catalogue, the coefficient panel and the estimate read in one size, and
// a first start shows the category names whole.
TEST(WindowFit, CatalogueCoefficientsAndEstimateShareAFontAndTheTreeShowsItsNames)
{
    Started s(kScreens[0]);
    CataloguePanel *catalogue = s.window->cataloguePanel();
    const QModelIndex rate = catalogue->model()->index(0, 1);
    ASSERT_TRUE(rate.isValid());
    const QModelIndex cell = s.window->estimateTab()->model()->index(0, colNameRabDoc);
    auto *coefficient = s.window->findChild<QCheckBox *>(QStringLiteral("CheckBox1"));
    ASSERT_NE(coefficient, nullptr);
    const qreal size = cell.data(Qt::FontRole).value<QFont>().pointSizeF();
    EXPECT_EQ(rate.data(Qt::FontRole).value<QFont>().pointSizeF(), size);
    EXPECT_EQ(catalogue->tree()->font().pointSizeF(), size);
    EXPECT_EQ(coefficient->font().pointSizeF(), size);

    QTreeWidget *tree = catalogue->tree();
    ASSERT_GT(tree->topLevelItemCount(), 1);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = tree->topLevelItem(i);
        const int textWidth = tree->fontMetrics().horizontalAdvance(item->text(0));
        const QRect r = tree->visualItemRect(item);
        EXPECT_LE(r.left() + textWidth, tree->viewport()->width()) << item->text(0).toStdString();
    }
}

} // namespace
