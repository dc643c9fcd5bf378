#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace ruvo {

// The user guide built into the program: contents on the left, the text on
// the right and a search line above it.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    // Finds `text` after the cursor (before it when `backward`), wrapping
    // around; every match is highlighted. False when the guide lacks it.
    bool find(const QString &text, bool backward = false);
    // Scrolls to a chapter by its anchor ("first", "coefficients", ...).
    void showChapter(const QString &anchor);

    QTextBrowser *browser() const { return m_browser; }
    QTreeWidget *contents() const { return m_contents; }

private:
    void buildContents(const QString &html);
    void highlightAll(const QString &text);

    QTreeWidget *m_contents = nullptr;
    QTextBrowser *m_browser = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_searchState = nullptr;
};

} // namespace ruvo
