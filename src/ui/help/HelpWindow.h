#pragma once

#include <QPair>
#include <QWidget>

class QLabel;
class QLineEdit;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace ruvo {

// The user guide built into the program: its topics on the left, the text on
// the right and a search line above them that keeps the topics holding every
// typed word.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    // Finds the next place (the previous when `backward`) where a word of
    // `text` stands, wrapping around; every such place is highlighted. Case
    // does not matter and "ё" reads as "е". False when the guide lacks them.
    bool find(const QString &text, bool backward = false);
    // Scrolls to a chapter by its anchor ("first", "coefficients", ...) and
    // marks it in the contents.
    void showChapter(const QString &anchor);
    // Types `text` into the search line: the contents keep only the topics
    // that hold every word of it.
    void setSearchText(const QString &text);

    // The anchor last shown by showChapter() or by a click in the contents.
    QString currentChapter() const { return m_current; }
    // Anchors of the topics the contents list now.
    QStringList listedTopics() const;

    QTextBrowser *browser() const { return m_browser; }
    QTreeWidget *contents() const { return m_contents; }
    QLineEdit *searchLine() const { return m_search; }

private:
    void buildContents(const QString &html);
    void filterTopics(const QString &text);
    // Where the words of `text` stand in the guide: position and length.
    // Only in the topics the contents list, while the search keeps some.
    QList<QPair<int, int>> places(const QString &text) const;
    QList<int> topicStarts() const;
    void highlightAll(const QString &text);

    QTreeWidget *m_contents = nullptr;
    QTextBrowser *m_browser = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_searchState = nullptr;
    QString m_current;
};

} // namespace ruvo
