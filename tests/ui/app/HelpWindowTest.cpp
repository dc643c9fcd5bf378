/*
 * These tests check the built-in help window. They reach it from the Help action on the main
 * window, verify its chapter tree and make sure a second click reuses the same window. Searching
 * is tested on a standalone window: repeated finds cycle through the matches, and a failed find
 * clears the highlights.
 */
#include "ui/UiTestSupport.h"
#include "ui/help/HelpWindow.h"

#include <QAction>
#include <QMenuBar>
#include <QTextBrowser>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace ruvo;

namespace {

// Collects only the top-level item texts, so chapters are compared without their subsections.
QStringList chapterTitles(const QTreeWidget *tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(0);
    return out;
}

} // namespace

TEST(HelpWindow, HelpMenuOpensTheBuiltInGuideWithItsChapters)
{
    test::MainWindowFixture s;
    QAction *help = s.window->findChild<QAction *>(QStringLiteral("MHelp"));
    ASSERT_TRUE(help);
    // The action uses the platform's standard help-contents key.
    EXPECT_EQ(help->shortcut(), QKeySequence(QKeySequence::HelpContents));
    help->trigger();
    auto *window = s.window->findChild<HelpWindow *>(QStringLiteral("HelpWindow"));
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(s.prompts.messages().isEmpty()) << s.prompts.messages().join('\n').toStdString();

    const QStringList chapters = chapterTitles(window->contents());
    for (const char *title :
         {"Первая смета за пять шагов", "Каталоги расценок и их редактирование", "Коэффициенты",
          "Параметры документа", "Документы и шаблоны", "Рабочая папка и резервные копии"})
        EXPECT_TRUE(chapters.contains(QString::fromUtf8(title))) << title;
    const QTreeWidgetItem *first = window->contents()->topLevelItem(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->childCount(), 5) << "the first estimate is told in five steps";

    // A second click brings the same window back, not a new one.
    help->trigger();
    // Exactly one HelpWindow child remains after the second trigger.
    EXPECT_EQ(s.window->findChildren<HelpWindow *>().size(), 1);
}

TEST(HelpWindow, SearchFindsTextWrapsAroundAndSaysWhenAbsent)
{
    HelpWindow window;
    QTextBrowser *text = window.browser();
    EXPECT_TRUE(window.find(QStringLiteral("LibreOffice")));
    const int first = text->textCursor().selectionStart();
    // Repeated searches move on and come back to the first match at the end.
    int seen = 0;
    do {
        ASSERT_TRUE(window.find(QStringLiteral("LibreOffice")));
        ++seen;
    } while (text->textCursor().selectionStart() != first && seen < 100);
    EXPECT_GT(seen, 1) << "the guide mentions LibreOffice more than once";
    EXPECT_LT(seen, 100) << "search does not wrap around";
    EXPECT_FALSE(text->extraSelections().isEmpty()) << "matches are highlighted";

    EXPECT_FALSE(window.find(QStringLiteral("нетакогослова")));
    // A failed search removes the highlights left by earlier matches.
    EXPECT_TRUE(text->extraSelections().isEmpty());
}
