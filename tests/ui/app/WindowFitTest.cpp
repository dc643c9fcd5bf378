// Every window fits the common screens: its minimum size fits under a title
// bar, and shown there no control sticks out of its parent or is squeezed
// below the size its text needs. Only a scroll area may hide the lower part
// of its contents; nothing scrolls sideways.
#include "core/coefficients/CoefficientSet.h"
#include "core/coefficients/DocumentCoefficients.h"
#include "core/data/Databases.h"
#include "core/online/UpdateService.h"
#include "core/parties/PartyRegisters.h"
#include "ui/UiTestSupport.h"
#include "ui/app/StorageAdapter.h"
#include "ui/cash/CashBookWindow.h"
#include "ui/catalogue/CatalogueModel.h"
#include "ui/catalogue/CataloguePanel.h"
#include "ui/catalogue/GridSearchDialog.h"
#include "ui/coefficients/AddCoefficientDialog.h"
#include "ui/coefficients/CoefficientEditorDialog.h"
#include "ui/estimate/DocumentParamsDialog.h"
#include "ui/estimate/EstimateModel.h"
#include "ui/estimate/EstimateTab.h"
#include "ui/help/HelpWindow.h"
#include "ui/office/PdfPreviewWindow.h"
#include "ui/online/InfoWindow.h"
#include "ui/online/UpdateWindow.h"
#include "ui/output/HeadingTextsDialog.h"
#include "ui/output/Ks2ActDialog.h"
#include "ui/parties/ContractorsWindow.h"
#include "ui/parties/CustomersWindow.h"
#include "ui/parties/DocumentSearchWindow.h"
#include "ui/parties/DocumentsFolderDialog.h"
#include "ui/parties/PictureViewer.h"
#include "ui/rooms/RoomSchemeEditor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace ruvo;

namespace {

// One screen size to try: `name` labels traces and picture files, `size` is the whole screen in
// pixels, and clientArea takes the title bar off its height.
struct Screen
{
    const char *name;
    QSize size;
};
// Every test in this file loops over both sizes or picks the first, so a size added here is tried
// everywhere.
const Screen kScreens[] = {{"1366x768", QSize(1366, 768)}, {"1600x1000", QSize(1600, 1000)}};

// What a window manager takes for the title bar of a window.
constexpr int kTitleBar = 32;

// Room a window's client part gets on `screen`: full width, height less the title bar, so 1366x768
// gives 1366x736.
QSize clientArea(const Screen &screen)
{
    return screen.size - QSize(0, kTitleBar);
}

// Builds a readable name for problem lists: the class name, then the object name if set, then the
// first 40 characters of a label's or button's text in quotes, e.g. QLabel labSumMat "...".
QString describe(const QWidget *w)
{
    QString text;
    if (auto *label = qobject_cast<const QLabel *>(w))
        text = label->text();
    else if (auto *button = qobject_cast<const QAbstractButton *>(w))
        text = button->text();
    // The class name always leads, so widgets without an object name or text can still be told
    // apart by type.
    QString out = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        out += QLatin1Char(' ') + w->objectName();
    if (!text.isEmpty())
        out += QStringLiteral(" \"%1\"").arg(text.left(40));
    return out;
}

// Formats a rectangle as "x,y wxh", e.g. a 300 by 40 rect at 10,20 reads "10,20 300x40".
QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A caption is cut when it gets less room than it asks for. (Fields scroll
// their text and are left out.)
bool showsCaption(const QWidget *w)
{
    // Only labels and buttons with text count; widgets of any other kind, and empty captions,
    // never report a cut.
    if (auto *label = qobject_cast<const QLabel *>(w))
        return !label->text().isEmpty();
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return !button->text().isEmpty();
    return false;
}

// True when `parent` is the viewport of a scroll area, the one place where children may reach
// below or above the visible rect.
bool scrolledBy(const QWidget *parent)
{
    // The viewport is a direct child of its scroll area, so one step up is enough to find it.
    auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
    return area && area->viewport() == parent;
}

// Walks the visible widget tree under `parent` depth first and appends one line per problem to
// `out`, each prefixed with the chain of describe() names from the window down.
void collectCuts(const QWidget *parent, const QString &path, QStringList &out)
{
    // Only direct children are looked at here; deeper ones are reached by the recursion at the end
    // of the loop.
    for (QObject *o : parent->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        // Separate windows lie outside the parent's rect by design, and hidden widgets and
        // everything under them are not shown, so both are skipped along with non-widget children.
        if (!w || w->isWindow() || !w->isVisible())
            continue;
        const QString where = path + QStringLiteral(" > ") + describe(w);
        // Geometry is in the parent's coordinates, so it can be compared directly with the
        // parent's own rect at origin 0,0.
        const QRect r = w->geometry();
        const QRect room = parent->rect();
        // Sideways overflow is checked first and always, since nothing here may scroll
        // horizontally; a widget that fails it gets no vertical report too.
        if (r.left() < room.left() || r.right() > room.right())
            out << where
                    + QStringLiteral(": sideways outside its parent (%1 in %2)")
                          .arg(rectText(r), rectText(room));
        else if (!scrolledBy(parent) && (r.top() < room.top() || r.bottom() > room.bottom()))
            out << where
                    + QStringLiteral(": outside its parent (%1 in %2)")
                          .arg(rectText(r), rectText(room));
        // A widget with a layout must be at least as large as that layout's minimum; widgets set
        // to ignore their horizontal size hint are exempt.
        if (w->layout() && w->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored) {
            const QSize need = w->layout()->minimumSize();
            // Either dimension falling short counts, e.g. 200x30 against a need of 180x40 is
            // reported.
            if (w->width() < need.width() || w->height() < need.height())
                out << where
                        + QStringLiteral(": squeezed to %1x%2 below its layout's %3x%4")
                              .arg(w->width())
                              .arg(w->height())
                              .arg(need.width())
                              .arg(need.height());
        }
        // Captions are measured against the widget's own minimum size hint, the room its text asks
        // for; a widget may be reported both here and for its layout.
        if (showsCaption(w) && w->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored) {
            const QSize need = w->minimumSizeHint();
            if (w->width() < need.width() || w->height() < need.height())
                out << where
                        + QStringLiteral(": cut to %1x%2, needs %3x%4")
                              .arg(w->width())
                              .arg(w->height())
                              .arg(need.width())
                              .arg(need.height());
        }
        // Recurses with the extended path, so a report names every widget from the window down to
        // the offender.
        collectCuts(w, where, out);
    }
}

// Shows `window` as it opens on `screen` (at its own size, as much of it as
// the screen holds) and lists what does not fit.
QStringList fitProblems(QWidget *window, const Screen &screen, const QString &shot)
{
    // Returns an empty list when the window fits, so the callers only test isEmpty and print the
    // joined lines otherwise.
    QStringList out;
    const QSize area = clientArea(screen);
    // The window must be shown and events processed before sizes and layouts settle to the values
    // checked below.
    window->show();
    QApplication::processEvents();
    // The effective minimum is the larger of the hint and any fixed minimum in each dimension,
    // e.g. hint 800x500 with minimum 900x400 gives 900x500.
    const QSize min = window->minimumSizeHint().expandedTo(window->minimumSize());
    if (min.width() > area.width() || min.height() > area.height())
        out << QStringLiteral("minimum size %1x%2 exceeds the screen's %3x%4")
                   .arg(min.width())
                   .arg(min.height())
                   .arg(area.width())
                   .arg(area.height());
    // Shrinks only the dimensions that exceed the client area, e.g. 1400x700 on 1366x736 becomes
    // 1366x700; a smaller window keeps its own size.
    window->resize(window->size().boundedTo(area));
    QApplication::processEvents();
    // A minimum size larger than the area can keep the resize from taking effect, which this then
    // reports separately.
    if (window->width() > area.width() || window->height() > area.height())
        out << QStringLiteral("shown at %1x%2").arg(window->width()).arg(window->height());
    collectCuts(window, describe(window), out);
    // RUVO_FIT_SHOTS=folder keeps a picture of every window looked at.
    const QString folder = qEnvironmentVariable("RUVO_FIT_SHOTS");
    // Pictures are written only when the environment variable is set; each file is named after the
    // shot and the screen size.
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        window->grab().save(
            QStringLiteral("%1/%2-%3.png").arg(folder, shot, QString::fromLatin1(screen.name)));
    }
    // Made as small as it goes, it may scroll but still cuts nothing.
    const QSize shown = window->size();
    // At the minimum size only cuts are checked; the earlier screen checks already hold for a
    // smaller window.
    window->resize(min);
    QApplication::processEvents();
    QStringList smallest;
    collectCuts(window, describe(window), smallest);
    // Minimum-size problems are prefixed so they can be told apart from those at the shown size.
    for (const QString &problem : std::as_const(smallest))
        out << QStringLiteral("at its minimum size: ") + problem;
    // Restoring the size keeps later checks on the same window independent of this call.
    window->resize(shown);
    QApplication::processEvents();
    return out;
}

// The main window test fixture sized to the client area of one screen, plus a shortcut to the
// session's coefficients.
struct Started : test::MainWindowFixture
{
    explicit Started(const Screen &screen) : test::MainWindowFixture(clientArea(screen)) { }
    // Dereferences the session's coefficients, so a session without them cannot be used through
    // this accessor.
    DocumentCoefficients &coefficients() { return *session->coefficients(); }
};

// Checks the main window for each screen in three view modes and with the catalogue in edit mode,
// one picture per case.
TEST(WindowFit, MainWindowInEveryViewModeAndWhileRatesAreEdited)
{
    for (const Screen &screen : kScreens) {
        SCOPED_TRACE(screen.name);
        Started s(screen);
        // The shot names are indexed by view mode, so their order must follow the modes 0, 1 and
        // 2.
        const char *modes[] = {"main-50-50", "main-estimate", "main-rates"};
        for (int mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(mode);
            // Each mode is checked on the same window, so a mode must fit after the one before it
            // has been shown.
            s.window->setViewMode(mode);
            const QStringList problems
                = fitProblems(s.window.get(), screen, QString::fromUtf8(modes[mode]));
            EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        }
        // Back to the first view mode before edit mode is turned on, so the edit check starts from
        // a known layout.
        s.window->setViewMode(0);
        s.window->cataloguePanel()->setEditMode(true);
        const QStringList problems
            = fitProblems(s.window.get(), screen, QStringLiteral("main-edit"));
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        // Edit mode is turned off again so the second screen size starts from the same state.
        s.window->cataloguePanel()->setEditMode(false);
    }
}

// The materials box tells how its figure comes about in a long line; the
// line must not push the window past the screen.
TEST(WindowFit, LongMaterialsLineKeepsTheWindowOnTheScreen)
{
    // Only the smaller screen is tried, since the long line is most likely to push the window wide
    // there.
    const Screen &screen = kScreens[0];
    Started s(screen);
    // A material row with a price is written straight into the estimate database so the materials
    // total has something to explain.
    SqliteDatabase &estimate = s.databases->estimate().db();
    estimate.exec(QStringLiteral(
        "INSERT INTO materials (namemat, kolvo, price) values ('Плитка', '5', '100000,55')"));
    // All coefficient changes go through one apply call on the database; two standard ones and a
    // new user coefficient aimed at materials are ticked so the line names several steps.
    s.coefficients().apply([](SqliteDatabase &db) {
        for (int n : {6, 7}) // the materials discount and the overheads
            CoefficientSet::setChecked(db, QStringLiteral("CheckBox%1").arg(n), true);
        // addUser returns an empty value on success; anything else fails the test here, before the
        // box is checked.
        ASSERT_TRUE(CoefficientSet::addUser(db,
                                            {QStringLiteral("Доставка материалов, %"),
                                             Coefficient::Form::Percent, QStringLiteral("7,5"),
                                             Coefficient::Direction::Increase,
                                             Coefficient::Target::Materials})
                        .isEmpty());
        // The newly added coefficient is then ticked as well.
        CoefficientSet::setChecked(db, QStringLiteral("CheckBox9"), true);
    });
    // Totals are recomputed so the label holds the long explanation before the window is measured.
    s.window->computeTotals();
    auto *label = s.window->findChild<QLabel *>(QStringLiteral("labSumMat"));
    ASSERT_NE(label, nullptr);
    // Guards that the long form of the line is really shown; otherwise the fit check below proves
    // nothing.
    ASSERT_TRUE(label->text().contains(QStringLiteral("удорожание материалов")))
        << label->text().toStdString();
    const QStringList problems
        = fitProblems(s.window.get(), screen, QStringLiteral("main-materials"));
    // The tooltip must be set exactly when the label is narrower than its text asks for, and empty
    // when the whole line fits.
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    // Cut short on the screen, the whole line is still there to read.
    EXPECT_EQ(label->toolTip().isEmpty(), label->width() >= label->sizeHint().width());
}

// Opens each dialog in turn on one main window per screen and checks it with fitProblems.
TEST(WindowFit, EveryDialogFitsTheScreen)
{
    // One dialog to try: the picture name and a function that opens it against the started
    // program.
    struct Case
    {
        const char *shot;
        std::function<QWidget *(Started &)> open;
    };
    // Some entries ask the main window for its own instance; the others construct a new dialog
    // with the main window as parent.
    const Case cases[] = {
        {"parameters",
         [](Started &s) -> QWidget * {
             return s.window->parametersWindow();
         }},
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
             // The search dialog is not returned by openSearch, so it is looked up among the
             // catalogue panel's children afterwards.
             s.window->cataloguePanel()->openSearch();
             return s.window->cataloguePanel()->findChild<GridSearchDialog *>();
         }},
        {"heading-texts",
         [](Started &s) -> QWidget * {
             return new HeadingTextsDialog(s.window.get());
         }},
        {"help",
         [](Started &s) -> QWidget * {
             return new HelpWindow(s.window.get());
         }},
        {"customers",
         [](Started &s) -> QWidget * {
             return s.window->customersWindow();
         }},
        {"contractors",
         [](Started &s) -> QWidget * {
             return s.window->contractorsWindow();
         }},
        {"documents-folder",
         [](Started &s) -> QWidget * {
             return new DocumentsFolderDialog(s.window.get());
         }},
        {"document-search",
         [](Started &s) -> QWidget * {
             return new DocumentSearchWindow(partyRegistersFor(*s.databases), s.window.get());
         }},
        {"cash-book",
         [](Started &s) -> QWidget * {
             return s.window->cashBookWindow();
         }},
    };
    // A fresh program per screen size, so each size starts from the program's own layout.
    for (const Screen &screen : kScreens) {
        SCOPED_TRACE(screen.name);
        Started s(screen);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.shot);
            QWidget *window = c.open(s);
            // A null window stops this screen's loop at once instead of crashing in fitProblems.
            ASSERT_NE(window, nullptr);
            const QStringList problems = fitProblems(window, screen, QString::fromLatin1(c.shot));
            EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
            // Each dialog is hidden after its check so the next one is looked at alone.
            window->hide();
        }
    }
}

// The detail drawer lies over the estimate grid only: the totals, the button
// that opened it and the money columns stay in sight, and it closes itself.
TEST(WindowFit, DetailDrawerLeavesTheTotalsAndMoneyColumnsFree)
{
    // For each screen the drawer is opened by its button and its rectangle compared with what must
    // stay free.
    for (const Screen &screen : kScreens) {
        SCOPED_TRACE(screen.name);
        Started s(screen);
        auto *button = s.window->findChild<QToolButton *>(QStringLiteral("spdViewKoef"));
        ASSERT_NE(button, nullptr);
        button->click();
        // Events are processed so the drawer is laid out and placed before its geometry is read.
        QApplication::processEvents();
        auto *drawer = s.window->findChild<QWidget *>(QStringLiteral("MultiViewKoef"));
        ASSERT_NE(drawer, nullptr);
        ASSERT_TRUE(drawer->isVisible());
        // Maps a widget's rect into main-window coordinates so widgets in different parents can be
        // compared.
        const auto onWindow = [&](const QWidget *w) {
            return QRect(w->mapTo(s.window.get(), QPoint(0, 0)), w->size());
        };
        const QRect covered = onWindow(drawer);
        // The drawer must not overlap the button that opened it nor the totals row.
        EXPECT_FALSE(covered.intersects(onWindow(button)));
        EXPECT_FALSE(covered.intersects(onWindow(s.window->estimateTab()->totalsRow())));
        QTableView *grid = s.window->estimateTab()->view();
        // The left edge of each money column's cell must lie at or to the right of the drawer's
        // right edge; QRect::right() is the last pixel inside, e.g. a drawer at x 0 width 400 has
        // right 399.
        for (int column : {int(colKolvoDoc), int(colPriceDoc), int(colSumDoc)}) {
            const QPoint left = grid->viewport()->mapTo(
                s.window.get(), QPoint(grid->columnViewportPosition(column), 0));
            EXPECT_GE(left.x(), covered.right()) << column;
        }
        // The drawer's own close button must hide it, and the opening button must show it again.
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
    // Only the smaller screen, where the catalogue tree has the least width.
    Started s(kScreens[0]);
    CataloguePanel *catalogue = s.window->cataloguePanel();
    // Row 0 of catalogue column 1 and of the estimate's name column must exist in the start data;
    // a missing rate fails early.
    const QModelIndex rate = catalogue->model()->index(0, 1);
    ASSERT_TRUE(rate.isValid());
    const QModelIndex cell = s.window->estimateTab()->model()->index(0, colNameRabDoc);
    auto *coefficient = s.window->findChild<QCheckBox *>(QStringLiteral("CheckBox1"));
    ASSERT_NE(coefficient, nullptr);
    // The estimate cell's font size is the reference the catalogue model, the tree and a
    // coefficient box are compared against.
    const qreal size = cell.data(Qt::FontRole).value<QFont>().pointSizeF();
    EXPECT_EQ(rate.data(Qt::FontRole).value<QFont>().pointSizeF(), size);
    EXPECT_EQ(catalogue->tree()->font().pointSizeF(), size);
    EXPECT_EQ(coefficient->font().pointSizeF(), size);

    QTreeWidget *tree = catalogue->tree();
    // At least two categories are needed for the name check to mean anything.
    ASSERT_GT(tree->topLevelItemCount(), 1);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = tree->topLevelItem(i);
        // Each name is measured in the tree's font and must end within the viewport, from where
        // its item starts.
        const int textWidth = tree->fontMetrics().horizontalAdvance(item->text(0));
        const QRect r = tree->visualItemRect(item);
        EXPECT_LE(r.left() + textWidth, tree->viewport()->width()) << item->text(0).toStdString();
    }
}

} // namespace

// Each window as the program opens it, on a screen of the size tried: the
// frame lies inside the screen's available area (with room for a title bar
// where the platform draws none) and its main controls are in sight, neither
// cut off by what holds them nor scrolled out of view. The windows run in a
// program of their own for each screen size, since a screen's size is fixed
// when the program starts.

namespace opening {

// Where `w` lies in `window`, cut down to what each widget between them shows.
QRect shownPart(const QWidget *w, const QWidget *window)
{
    // Starts with w's own rect and moves it up one parent at a time, intersecting with each
    // parent's rect so any part a parent clips away is dropped.
    QRect r = w->rect();
    // `window` must be an ancestor of `w`; otherwise the walk runs past the top and parentWidget()
    // becomes null.
    for (const QWidget *p = w; p != window; p = p->parentWidget()) {
        r.translate(p->pos());
        r &= p->parentWidget()->rect();
    }
    return r;
}

// For each expected object name, reports whether a control of that name in this window is visible,
// shown whole and not squeezed; the list is empty when every name passes.
QStringList controlProblems(QWidget *window, const QStringList &controls)
{
    QStringList out;
    for (const QString &name : controls) {
        QList<QWidget *> found;
        // Only controls whose top-level window is this one count, so same-named controls in other
        // open windows are ignored and shownPart's walk ends at `window`.
        for (QWidget *w : window->findChildren<QWidget *>(name))
            if (w->window() == window)
                found << w;
        // A name not found in the window is reported once and checking moves on.
        if (found.isEmpty()) {
            out << name + QStringLiteral(": not in the window");
            continue;
        }
        // Several controls may bear the name (one on each page of a tab):
        // one of them in sight will do. A grid may be lower than it would
        // like, as long as it is whole.
        QStringList problems;
        // Problems gather while same-named controls fail; the first one that passes clears them
        // and ends the loop, so only names with no good control report, listing every failing
        // copy.
        for (const QWidget *w : std::as_const(found)) {
            // The whole rect in window coordinates; shownPart must equal it for the control to
            // count as fully in sight.
            const QRect whole(w->mapTo(window, QPoint(0, 0)), w->size());
            QString where = describe(w);
            if (w->parentWidget())
                where += QStringLiteral(" in ") + describe(w->parentWidget());
            // The checks are ordered: hidden first, then clipped, then squeezed, and a control
            // reports only the first that applies.
            if (!w->isVisible())
                problems << where + QStringLiteral(": hidden");
            else if (shownPart(w, window) != whole)
                problems << where
                        + QStringLiteral(": shown only %1 of %2 in the window's %3x%4")
                              .arg(rectText(shownPart(w, window)), rectText(whole))
                              .arg(window->width())
                              .arg(window->height());
            else if (!qobject_cast<const QAbstractScrollArea *>(w)
                     && (w->width() < w->minimumSizeHint().width()
                         || w->height() < w->minimumSizeHint().height()))
                problems << where
                        + QStringLiteral(": squeezed to %1x%2").arg(w->width()).arg(w->height());
            else
                problems.clear();
            // Empty here only after a control passed, because every failing branch has just added
            // a line.
            if (problems.isEmpty())
                break;
        }
        // Appends nothing when some copy of the name passed.
        out << problems;
    }
    return out;
}

// Checks one window as it opened: its frame inside the screen's available area, its listed
// controls in sight, and no cuts, saving a picture if asked.
QStringList openingProblems(QWidget *window, const QStringList &controls, const QString &shot)
{
    QStringList out;
    // Lets pending show and layout events run so the window's geometry is final.
    QApplication::processEvents();
    // A window that is not visible cannot be measured, so that alone is reported.
    if (!window->isVisible())
        return {QStringLiteral("not shown")};
    // The available geometry is the screen area not taken by panels, read from the screen the
    // window is on.
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    // Whatever height the frame already gives above the client area is subtracted from the assumed
    // title bar; e.g. a 30 pixel drawn title leaves 2, and no frame at all leaves the full 32.
    const int titleBar = std::max(0, kTitleBar - (window->geometry().top() - frame.top()));
    // Fails when the frame is not inside the area, or when the frame plus the missing title height
    // is taller than the area.
    if (!area.contains(frame) || frame.height() + titleBar > area.height())
        out << QStringLiteral("frame %1 (and a title bar of %2) not inside the screen's %3")
                   .arg(rectText(frame))
                   .arg(titleBar)
                   .arg(rectText(area));
    // Control checks come before the cut list, so the named controls lead the report.
    out << controlProblems(window, controls);
    collectCuts(window, describe(window), out);
    // The picture name also carries the screen name set for this run.
    const QString folder = qEnvironmentVariable("RUVO_FIT_SHOTS");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        window->grab().save(QStringLiteral("%1/open-%2-%3.png")
                                .arg(folder, shot, qEnvironmentVariable("RUVO_FIT_SCREEN")));
    }
    return out;
}

// The program as it starts: nothing resized by the test.
struct Program
{
    // Holds the program's work files; WorkPaths is built from its path, so it must be declared and
    // created first.
    QTemporaryDir dir;
    WorkPaths paths {dir.path()};
    test::RecordingPrompts prompts;
    std::unique_ptr<Databases> databases;
    std::unique_ptr<EstimateSession> session;
    std::unique_ptr<MainWindow> window;

    // Builds databases, session and main window in that order, each needing the one before, then
    // fills the estimate.
    Program()
    {
        databases = std::make_unique<Databases>(paths);
        session = std::make_unique<EstimateSession>(databases.get());
        window = std::make_unique<MainWindow>(paths, *session);
        window->show();
        // The window is shown and settled before rows are set, as it would be when the program
        // starts.
        QApplication::processEvents();
        // Forty priced positions and the VAT ticked.
        QList<EstimateRow> rows;
        // Forty rows make the grid taller than most screens; quantities run 2 to 41 at a price of
        // 1150,5 with a comma decimal.
        for (int i = 0; i < 40; ++i) {
            EstimateRow r;
            r.cell(colNumRasDoc) = QStringLiteral("1-1-%1").arg(i + 1);
            r.cell(colNameRabDoc) = QStringLiteral("Укладка плитки, позиция %1").arg(i + 1);
            r.cell(colEdIzmDoc) = QStringLiteral("м2");
            r.cell(colKolvoDoc) = QString::number(i + 2);
            r.cell(colPriceDoc) = QStringLiteral("1150,5");
            rows << r;
        }
        session->grid().setRows(rows);
        auto *vat = window->findChild<QCheckBox *>(QStringLiteral("CheckBox8"));
        // Clicking rather than setting the state runs the box's own handlers; it is clicked only
        // when still unticked.
        if (vat && !vat->isChecked())
            vat->click();
        // Totals are computed after rows and the VAT so the totals row shows real figures.
        window->computeTotals();
        QApplication::processEvents();
    }
    // Destroys the window before the session it uses; the databases and temporary directory go
    // after, in reverse declaration order.
    ~Program()
    {
        window.reset();
        session.reset();
    }
    // Looks up a main-window action by object name; null when none carries that name.
    QAction *action(const char *name) const
    {
        return window->findChild<QAction *>(QString::fromLatin1(name));
    }
};

using Check = std::function<void(QWidget *)>;

// A window the program runs through the prompts: looked at while it is up.
void whileRun(Program &p, const Check &check, const std::function<void()> &command)
{
    // Stays false unless the program actually asked for the dialog, which the check after the
    // command reports.
    bool ran = false;
    // The answer function stands in for running the dialog: it shows it, checks it, hides it and
    // answers Rejected so the program goes on as if cancelled.
    p.prompts.answerDialog([&](QDialog &dialog) {
        ran = true;
        dialog.show();
        check(&dialog);
        dialog.hide();
        return int(QDialog::Rejected);
    });
    // The command must open its dialog through the prompts while it runs for the check to happen.
    command();
    // The recorded messages explain why no dialog came, e.g. a warning shown instead.
    EXPECT_TRUE(ran) << "the window did not open; said: "
                     << p.prompts.messages().join(QLatin1Char('\n')).toStdString();
}

// For windows the test opens itself: fails on null, shows, checks and hides again.
void shown(QWidget *window, const Check &check)
{
    ASSERT_NE(window, nullptr);
    window->show();
    check(window);
    window->hide();
}

} // namespace opening

TEST(WindowOpening, EveryWindowOnTheScreenGiven)
{
    using namespace opening;
    // Runs only in the child process started with a screen name; in a normal run it is skipped.
    if (qEnvironmentVariableIsEmpty("RUVO_FIT_SCREEN"))
        GTEST_SKIP() << "run by WindowFit.EveryWindowOpensInsideTheScreen on a screen of its own";
    // One window: the picture name, the object names of controls that must be in sight, and how to
    // open it and run the check.
    struct Case
    {
        const char *shot;
        QStringList controls;
        std::function<void(Program &, const Check &)> open;
    };
    // The totals fields every main-window view must keep in sight.
    const QStringList totals {QStringLiteral("Edit6"), QStringLiteral("Edit5"),
                              QStringLiteral("LabelInWord")};
    // Main-window cases switch a view, check and switch back, so each later case starts from the
    // first view.
    const Case cases[] = {
        {"main",
         totals + QStringList {QStringLiteral("CheckBox8"), QStringLiteral("RadioGroupNDS")},
         [](Program &p, const Check &check) {
             check(p.window.get());
         }},
        {"main-estimate", totals + QStringList {QStringLiteral("CheckBox8")},
         [](Program &p, const Check &check) {
             p.window->setViewMode(1);
             check(p.window.get());
             p.window->setViewMode(0);
         }},
        {"main-brigade",
         {QStringLiteral("StringGridBrig"), QStringLiteral("EditSumBrig"), QStringLiteral("Edit5"),
          QStringLiteral("LabelInWord"), QStringLiteral("CheckBox8")},
         [](Program &p, const Check &check) {
             // The second tab of this tab widget is the one whose controls are listed.
             auto *tabs = p.window->findChild<QTabWidget *>(QStringLiteral("TabControl1"));
             tabs->setCurrentIndex(1);
             check(p.window.get());
             tabs->setCurrentIndex(0);
         }},
        // The rates take the whole height while they are edited.
        {"main-rate-editor",
         {QStringLiteral("StringGridRas"), QStringLiteral("ListBox1")},
         [](Program &p, const Check &check) {
             p.window->cataloguePanel()->setEditMode(true);
             check(p.window.get());
             p.window->cataloguePanel()->setEditMode(false);
         }},
        {"main-resources",
         totals + QStringList {QStringLiteral("TResurseFrame"), QStringLiteral("CheckBox8")},
         [](Program &p, const Check &check) {
             p.window->cataloguePanel()->setResourcesOpen(true);
             check(p.window.get());
             p.window->cataloguePanel()->setResourcesOpen(false);
         }},
        {"main-materials",
         totals + QStringList {QStringLiteral("StringGridMat"), QStringLiteral("CheckBox8")},
         [](Program &p, const Check &check) {
             // Switches to the materials page and back to the page the program starts on.
             p.window->findChild<QToolButton *>(QStringLiteral("tabMaterial"))->click();
             check(p.window.get());
             p.window->findChild<QToolButton *>(QStringLiteral("tabMyPrice"))->click();
         }},
        {"rate-search",
         {},
         [](Program &p, const Check &check) {
             // As in the dialog test, the search dialog is found among the catalogue panel's
             // children after opening.
             p.window->cataloguePanel()->openSearch();
             shown(p.window->cataloguePanel()->findChild<GridSearchDialog *>(), check);
         }},
        {"parameters",
         {QStringLiteral("btnOK"), QStringLiteral("CheckBox8"), QStringLiteral("btnEditorKoef")},
         [](Program &p, const Check &check) {
             shown(p.window->parametersWindow(), check);
         }},
        {"coefficient-editor",
         {QStringLiteral("CheckBox8")},
         [](Program &p, const Check &check) {
             // Stack-built dialogs live only for the lambda, after shown() has hidden them.
             CoefficientEditorDialog editor(*p.session->coefficients(), p.window.get());
             shown(&editor, check);
         }},
        {"add-coefficient",
         {QStringLiteral("Button2")},
         [](Program &p, const Check &check) {
             AddCoefficientDialog add(*p.session->coefficients(), p.window.get());
             shown(&add, check);
         }},
        {"ks2-act",
         {QStringLiteral("spdExcel"), QStringLiteral("spdClose"), QStringLiteral("spdKoef")},
         [](Program &p, const Check &check) {
             p.window->showKs2Act();
             shown(p.window->ks2ActDialog(), check);
         }},
        {"invoice",
         {QStringLiteral("CheckBoxNDS"), QStringLiteral("SpinEditNDS")},
         [](Program &p, const Check &check) {
             // Windows the program opens itself go through whileRun, so they are checked as the
             // program sizes and places them.
             whileRun(p, check, [&] { p.window->openInvoice(); });
         }},
        {"contract",
         {QStringLiteral("spdOpenDoc"), QStringLiteral("spdPDF")},
         [](Program &p, const Check &check) {
             whileRun(p, check, [&] { p.window->openContract(); });
         }},
        {"customers",
         {QStringLiteral("btnOK"), QStringLiteral("btnClose")},
         [](Program &p, const Check &check) {
             whileRun(p, check, [&] { p.window->openCustomersWindow(); });
         }},
        {"contractors",
         {QStringLiteral("spdUridDan"), QStringLiteral("btnClose")},
         [](Program &p, const Check &check) {
             whileRun(p, check, [&] { p.window->openContractorsWindow(); });
         }},
        {"documents-folder",
         {QStringLiteral("btnOK")},
         [](Program &p, const Check &check) {
             whileRun(p, check, [&] { p.window->chooseDocumentsFolder(); });
         }},
        {"document-search",
         {QStringLiteral("btnOpen"), QStringLiteral("btnClose")},
         [](Program &p, const Check &check) {
             whileRun(p, check, [&] { p.window->openDocumentSearch(); });
         }},
        {"cash-book",
         {QStringLiteral("spdAddRecord"), QStringLiteral("StrGridItigo")},
         [](Program &p, const Check &check) {
             whileRun(p, check, [&] { p.window->openCashBook(); });
         }},
        {"warehouse",
         {QStringLiteral("spdDohodMat")},
         [](Program &p, const Check &check) {
             whileRun(p, check, [&] { p.window->openWarehouse(); });
         }},
        {"sales",
         {QStringLiteral("spdFilterPeriod"), QStringLiteral("spdClearFilter")},
         [](Program &p, const Check &check) {
             whileRun(p, check, [&] { p.window->openSales(); });
         }},
        {"copy-rates",
         {QStringLiteral("CornerButton1")},
         [](Program &p, const Check &check) {
             // Toolbar commands are reached through their actions by object name.
             whileRun(p, check, [&] { p.action("ToolCopyRas")->trigger(); });
         }},
        {"recalculate-rates",
         {QStringLiteral("CornerButton1")},
         [](Program &p, const Check &check) {
             whileRun(p, check, [&] { p.action("ToolCalcRas")->trigger(); });
         }},
        {"rate-note",
         {QStringLiteral("Button1")},
         [](Program &p, const Check &check) {
             whileRun(p, check, [&] { p.action("ToolEditPrimRas")->trigger(); });
         }},
        {"heading-texts",
         {QStringLiteral("Button1")},
         [](Program &p, const Check &check) {
             HeadingTextsDialog dialog(p.window.get());
             shown(&dialog, check);
         }},
        {"rooms",
         {QStringLiteral("TabControl1")},
         [](Program &p, const Check &check) {
             p.window->showRoomSchemes();
             shown(p.window->roomSchemeEditor(), check);
         }},
        {"preview",
         {},
         [](Program &p, const Check &check) {
             ui::PdfPreviewWindow preview(p.window.get());
             shown(&preview, check);
         }},
        {"server-files",
         {QStringLiteral("spdClose")},
         [](Program &p, const Check &check) {
             whileRun(p, check, [&] { p.window->openServerFiles(); });
         }},
        {"information",
         {},
         [](Program &p, const Check &check) {
             InfoWindow info(p.window.get());
             shown(&info, check);
         }},
        {"update",
         {QStringLiteral("ButtonOK"), QStringLiteral("ButtonNO")},
         [](Program &p, const Check &check) {
             // The update server address is a local port with a short timeout value so nothing
             // outside the machine is reached.
             QNetworkAccessManager network;
             UpdateService updates(
                 network,
                 OnlineServer {QStringLiteral("http://127.0.0.1:9"), p.paths.root(), 1000});
             UpdateWindow update(updates, p.window.get());
             shown(&update, check);
         }},
        {"picture-viewer",
         {},
         [](Program &p, const Check &check) {
             PictureViewer viewer(p.window.get());
             shown(&viewer, check);
         }},
        {"help",
         {},
         [](Program &p, const Check &check) {
             HelpWindow help(p.window.get());
             shown(&help, check);
         }},
    };
    // One program serves every case in order, so each case must leave the main window as it found
    // it.
    Program p;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shot);
        // Every case runs the same check, its control names and picture name taken from the case.
        c.open(p, [&](QWidget *window) {
            const QStringList problems
                = openingProblems(window, c.controls, QString::fromLatin1(c.shot));
            EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        });
    }
}

// The parent side: for each screen size it writes a screen description and reruns this program
// with only the opening test, on that screen.
TEST(WindowFit, EveryWindowOpensInsideTheScreen)
{
    // Inside the child the variable is set, so this test skips to avoid starting children
    // recursively.
    if (!qEnvironmentVariableIsEmpty("RUVO_FIT_SCREEN"))
        GTEST_SKIP();
    for (const Screen &screen : kScreens) {
        SCOPED_TRACE(screen.name);
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("screen.json"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A single screen at 0,0 of the tried size at 96 dpi and a device pixel ratio of 1, so
        // sizes are plain pixels.
        const QJsonObject one {{QStringLiteral("name"), QStringLiteral("Screen")},
                               {QStringLiteral("x"), 0},
                               {QStringLiteral("y"), 0},
                               {QStringLiteral("width"), screen.size.width()},
                               {QStringLiteral("height"), screen.size.height()},
                               {QStringLiteral("logicalDpi"), 96},
                               {QStringLiteral("logicalBaseDpi"), 96},
                               {QStringLiteral("dpr"), 1}};
        file.write(
            QJsonDocument(QJsonObject {{QStringLiteral("screens"), QJsonArray {one}}}).toJson());
        file.close();
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Runs the child on the offscreen platform with this file as its screen setup, since
        // screen size cannot change inside a running program.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   QStringLiteral("offscreen:configfile=") + config);
        env.insert(QStringLiteral("RUVO_FIT_SCREEN"), QString::fromLatin1(screen.name));
        run.setProcessEnvironment(env);
        // Merged output lets the full child log be printed when it fails.
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=WindowOpening.*")});
        // Waits up to five minutes for the child; a hang fails the test here.
        ASSERT_TRUE(run.waitForFinished(300000));
        const QString output = QString::fromLocal8Bit(run.readAll());
        // A skipped child test still exits with 0, so the output must also show one passed test.
        EXPECT_TRUE(run.exitCode() == 0 && output.contains(QStringLiteral("[  PASSED  ] 1 test")))
            << output.toStdString();
    }
}
