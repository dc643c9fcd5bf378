/*
 * Checks the guide window from the outside. The help action and F1 must open a single guide
 * window, under the main window or under a modal dialog that is showing, at the chapter of the
 * panel that has the focus. Find must step through matches, wrap around, highlight them and read ё
 * as е. The search line must narrow the listed topics whatever the case and report their count,
 * and every picture the guide names must load. The F1 and menu tests build a fresh main window
 * fixture for each case, while the search tests use a bare HelpWindow; the two helpers deliver F1
 * as a real keystroke travels and pick a focus target inside a dialog.
 */
#include "ui/help/HelpWindow.h"
#include "core/app/HelpGuide.h"
#include "ui/UiTestSupport.h"
#include "ui/estimate/BrigadeTab.h"
#include "ui/estimate/EstimateTab.h"

#include <QAction>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace ruvo;

namespace {

// Takes column 0 of each top-level item in order, so chapters can be looked up by title; the
// nested steps are left out.
QStringList chapterTitles(const QTreeWidget *tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(0);
    return out;
}

} // namespace

// Qt's own entry for a key on its way to the shortcuts (exported by Qt GUI;
// its test library declares it the same way).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k,
                                               Qt::KeyboardModifiers mods, const QString &text,
                                               bool autorep, ushort count);

namespace {

// F1 as the user presses it: to the widget with the focus, first through the
// application's shortcuts (the menu's own F1 among them), then as a key.
void pressF1(QWidget *w)
{
    // Window shortcuts fire only in the active window, so the window is activated and w focused
    // first; processEvents lets the activation settle before the key goes out.
    w->window()->activateWindow();
    w->setFocus();
    QApplication::processEvents();
    // The override event goes first so that a QAction bound to F1, such as the menu's help action,
    // gets its chance. Only when no shortcut takes the key is it sent as a press and release,
    // which reaches the widget's own F1 handling.
    if (!qt_sendShortcutOverrideEvent(w, 0, Qt::Key_F1, Qt::NoModifier, QString(), false, 1)) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
    // Lets whatever the shortcut or key handler posted, such as showing the guide, run before the
    // caller looks for it.
    QApplication::processEvents();
}

// The first widget of `window` that takes the focus, else the window.
QWidget *focusable(QWidget *window)
{
    // findChildren searches recursively, so this may be a nested widget. Returning the window when
    // nothing qualifies keeps pressF1 supplied with a target.
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->isVisible() && w->focusPolicy() != Qt::NoFocus && w->isEnabled())
            return w;
    return window;
}

} // namespace

TEST(HelpWindow, HelpMenuOpensTheBuiltInGuideWithItsChapters)
{
    test::MainWindowFixture s;
    // The action is found by object name, and its shortcut must be the platform's standard
    // help-contents key.
    QAction *help = s.window->findChild<QAction *>(QStringLiteral("MHelp"));
    ASSERT_TRUE(help);
    EXPECT_EQ(help->shortcut(), QKeySequence(QKeySequence::HelpContents));
    help->trigger();
    auto *window = s.window->findChild<HelpWindow *>(QStringLiteral("HelpWindow"));
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    // Opening the guide must raise no prompt or message; any that did appear are printed.
    EXPECT_TRUE(s.prompts.messages().isEmpty()) << s.prompts.messages().join('\n').toStdString();

    const QStringList chapters = chapterTitles(window->contents());
    for (const char *title :
         {"Первая смета за пять шагов", "Каталоги расценок и их редактирование", "Коэффициенты",
          "Параметры документа", "Документы и шаблоны", "Рабочая папка и резервные копии"})
        EXPECT_TRUE(chapters.contains(QString::fromUtf8(title))) << title;
    const QTreeWidgetItem *first = window->contents()->topLevelItem(0);
    ASSERT_TRUE(first);
    // The first chapter's children are its steps.
    EXPECT_EQ(first->childCount(), 5) << "the first estimate is told in five steps";

    // A second click brings the same window back, not a new one.
    help->trigger();
    // findChildren counts every HelpWindow under the main window, so a second window made by the
    // click would give 2.
    EXPECT_EQ(s.window->findChildren<HelpWindow *>().size(), 1);
}

TEST(HelpWindow, SearchFindsTextWrapsAroundAndSaysWhenAbsent)
{
    HelpWindow window;
    QTextBrowser *text = window.browser();
    EXPECT_TRUE(window.find(QStringLiteral("LibreOffice")));
    // The loop searches until the selection lands back on this start, capped at 100 so it ends
    // even if find never wraps. With three matches the finds land on the second, third, then first
    // again, giving seen = 3.
    const int first = text->textCursor().selectionStart();
    // Repeated searches move on and come back to the first match at the end.
    int seen = 0;
    do {
        ASSERT_TRUE(window.find(QStringLiteral("LibreOffice")));
        ++seen;
    } while (text->textCursor().selectionStart() != first && seen < 100);
    // Above 1 proves there are several matches; below 100 proves the loop ended by coming back
    // rather than at the cap.
    EXPECT_GT(seen, 1) << "the guide mentions LibreOffice more than once";
    EXPECT_LT(seen, 100) << "search does not wrap around";
    EXPECT_FALSE(text->extraSelections().isEmpty()) << "matches are highlighted";

    // A missing word must return false and also clear the highlighting left by the previous
    // search.
    EXPECT_FALSE(window.find(QStringLiteral("нетакогослова")));
    EXPECT_TRUE(text->extraSelections().isEmpty());
}

TEST(HelpWindow, F1OpensTheTopicOfThePanelItIsPressedIn)
{
    // Each case pairs a topic key, the same string the contents item keeps as UserRole data and
    // currentChapter returns, with a function that brings its panel up on a fresh fixture and
    // returns the widget to press F1 in.
    const struct
    {
        const char *topic;
        std::function<QWidget *(test::MainWindowFixture &)> where;
    } cases[] = {
        {"first",
         [](test::MainWindowFixture &s) -> QWidget * {
             return s.window->estimateTab()->view();
         }},
        {"brigade",
         [](test::MainWindowFixture &s) -> QWidget * {
             // The brigade table lives on the second page of the tab control; switching to it
             // first makes the table visible, as the assert below requires.
             s.window->findChild<QTabWidget *>(QStringLiteral("TabControl1"))->setCurrentIndex(1);
             return s.window->findChild<BrigadeTab *>()->findChild<QTableView *>();
         }},
        {"rooms",
         [](test::MainWindowFixture &s) -> QWidget * {
             // The rooms panel with its combo box comes up only after this tool button is clicked.
             s.window->findChild<QToolButton *>(QStringLiteral("spdLinkShem"))->click();
             return s.window->findChild<QWidget *>(QStringLiteral("ComboBoxGiper"));
         }},
        {"catalogues",
         [](test::MainWindowFixture &s) -> QWidget * {
             return s.window->findChild<QWidget *>(QStringLiteral("StringGridRas"));
         }},
        {"coefficients",
         [](test::MainWindowFixture &s) -> QWidget * {
             return s.window->findChild<QWidget *>(QStringLiteral("CheckBox1"));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.topic);
        // A new fixture per case keeps a guide opened by an earlier case from answering the
        // lookup.
        test::MainWindowFixture s;
        QWidget *target = c.where(s);
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->isVisible());
        pressF1(target);
        auto *help = s.window->findChild<HelpWindow *>(QStringLiteral("HelpWindow"));
        ASSERT_NE(help, nullptr) << "F1 opened no guide";
        EXPECT_TRUE(help->isVisible());
        // The topic is checked both as the window's current chapter and as the selected contents
        // item, so the tree has to follow the text.
        EXPECT_EQ(help->currentChapter(), QString::fromLatin1(c.topic));
        ASSERT_NE(help->contents()->currentItem(), nullptr);
        EXPECT_EQ(help->contents()->currentItem()->data(0, Qt::UserRole).toString(),
                  QString::fromLatin1(c.topic));
        EXPECT_TRUE(s.prompts.messages().isEmpty())
            << s.prompts.messages().join('\n').toStdString();
    }
}

// A modal window blocks every other window but its own children: the guide
// opened from it must be one of them, at its topic.
TEST(HelpWindow, F1InAModalWindowOpensItsTopicInAGuideItDoesNotBlock)
{
    // Each case names the action that opens a modal window and the topic F1 must show inside it.
    const struct
    {
        const char *action;
        const char *topic;
    } cases[] = {
        {"spdKassaBook", "cash"},
        {"spdZakazAndObject", "customers"},
        {"spdPodryad", "contractors"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        test::MainWindowFixture s;
        // Asked from the main window first, the guide moves to the modal window.
        s.window->findChild<QAction *>(QStringLiteral("MHelp"))->trigger();
        QString shown;
        QWidget *owner = nullptr;
        QString opened;
        // Given the dialog the action opens, the handler forces application modality, presses F1
        // inside it and records the guide's chapter and parent while the dialog is still up.
        // "(hidden)" tells a guide that exists but is not shown apart from no guide at all.
        s.prompts.answerDialog([&](QDialog &dialog) {
            opened = dialog.objectName();
            dialog.setWindowModality(Qt::ApplicationModal);
            dialog.show();
            pressF1(focusable(&dialog));
            if (auto *help = s.window->findChild<HelpWindow *>(QStringLiteral("HelpWindow"))) {
                shown = help->isVisible() ? help->currentChapter() : QStringLiteral("(hidden)");
                owner = help->parentWidget();
            }
            dialog.hide();
            return int(QDialog::Rejected);
        });
        QAction *open = s.window->findChild<QAction *>(QString::fromLatin1(c.action));
        ASSERT_NE(open, nullptr);
        open->trigger();
        ASSERT_FALSE(opened.isEmpty()) << "the window did not open";
        EXPECT_EQ(shown, QString::fromLatin1(c.topic));
        ASSERT_NE(owner, nullptr);
        // The guide must now belong to the dialog, compared by object name.
        EXPECT_EQ(owner->objectName(), opened);
        // Still one guide: the window opened from the main window moved rather than a second one
        // being made.
        EXPECT_EQ(s.window->findChildren<HelpWindow *>().size(), 1);
    }
}

TEST(HelpWindow, SearchLineKeepsTheTopicsHoldingTheWordsInAnyCase)
{
    HelpWindow window;
    // The full topic count with an empty line; clearing the search at the end must bring it back.
    const int all = window.listedTopics().size();
    ASSERT_GT(all, 10);
    // The upper- and lower-case forms of one word must keep the same topic. Each case also names a
    // topic that must drop out, so the list really narrows.
    const struct
    {
        const char *typed;
        const char *topic; // listed
        const char *other; // not listed
    } cases[] = {
        {"ЛИМИТ", "stock", "first"},
        {"лимит", "stock", "cash"},
        {"развертка стен", "rooms", "stock"},
        {"КАССА ТЕЛЕФОН", "cash", "import"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Cleared first so the typed text does not add onto the previous case's.
        window.searchLine()->clear();
        test::typeText(window.searchLine(), QString::fromUtf8(c.typed));
        const QStringList listed = window.listedTopics();
        EXPECT_TRUE(listed.contains(QString::fromLatin1(c.topic)))
            << listed.join(u' ').toStdString();
        EXPECT_FALSE(listed.contains(QString::fromLatin1(c.other)))
            << listed.join(u' ').toStdString();
        // The status label reports how many topics are left listed.
        EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("HelpSearchState"))->text(),
                  QStringLiteral("Разделов: %1").arg(listed.size()));
    }
    // With topics kept, the search moves only through them: "телефон" stands
    // in the KS-2 act's topic before the customers' and the cash book's.
    window.setSearchText(QStringLiteral("касса ТЕЛЕФОН"));
    ASSERT_TRUE(window.find(QStringLiteral("телефон")));
    // The heading of the customers' topic must be found, and the first match must come after it,
    // which shows the KS-2 act's earlier mention was skipped.
    const int customersTopic
        = window.browser()->document()->find(QStringLiteral("Как завести заказчика")).position();
    ASSERT_GT(customersTopic, 0);
    EXPECT_GT(window.browser()->textCursor().selectionStart(), customersTopic);
    window.setSearchText(QStringLiteral("нетакогослова"));
    EXPECT_TRUE(window.listedTopics().isEmpty());
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("HelpSearchState"))->text(),
              QStringLiteral("Не найдено"));
    // An empty search must list every topic again.
    window.setSearchText(QString());
    EXPECT_EQ(window.listedTopics().size(), all);
}

TEST(HelpWindow, FindReadsYoAsYeAndSelectsTheWordAsWritten)
{
    HelpWindow window;
    // An upper-case query with е selects text that lower-cases to the ё spelling, so the selection
    // keeps the word as the document writes it.
    ASSERT_TRUE(window.find(QStringLiteral("РАСЧЕТ")));
    EXPECT_EQ(window.browser()->textCursor().selectedText().toLower(), QStringLiteral("расчёт"));
    // A two-word query with ё still finds something, and the selection is expected to begin with
    // the letters of the second word.
    ASSERT_TRUE(window.find(QStringLiteral("ёлементарно расчет")));
    EXPECT_EQ(window.browser()->textCursor().selectedText().toLower().left(4),
              QStringLiteral("расч"));
}

TEST(HelpWindow, EveryPictureOfTheGuideLoadsInTheWindow)
{
    HelpWindow window;
    // The images the built-in guide lists; loading them through the browser uses the same path the
    // document takes to show them.
    const QStringList images = HelpGuide::builtIn().images();
    ASSERT_FALSE(images.isEmpty());
    for (const QString &src : images) {
        const QVariant v = window.browser()->loadResource(QTextDocument::ImageResource, QUrl(src));
        // loadResource may hand back an image, a pixmap or raw bytes, so each form counts as long
        // as it decodes to a non-null picture.
        const bool loaded = (v.canConvert<QImage>() && !v.value<QImage>().isNull())
            || (v.canConvert<QPixmap>() && !v.value<QPixmap>().isNull())
            || (v.typeId() == QMetaType::QByteArray && !QImage::fromData(v.toByteArray()).isNull());
        EXPECT_TRUE(loaded) << src.toStdString();
    }
}
