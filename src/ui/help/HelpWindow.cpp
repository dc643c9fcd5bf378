/*
 * Shows the built-in guide as HTML in a text browser beside a contents tree built from its h2 and
 * h3 headings, each item holding its heading's id as anchor. Typing in the search line first
 * filters the top-level topics through the guide's word matching and then highlights every match;
 * Enter and the two buttons step through the matches with find(). places() is the shared matcher:
 * it folds the typed words and each document block the same way and, while some topics are hidden,
 * keeps only matches inside the listed topics, whose ranges come from the level-2 heading blocks
 * in document order.
 */
#include "ui/help/HelpWindow.h"

#include "core/app/HelpGuide.h"
#include "core/common/WordMatch.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace ruvo {

namespace {

QString plainText(QString html)
{
    // Every tag is dropped by a plain pattern and runs of whitespace collapse to single spaces, so
    // a heading with inner markup becomes plain text for the tree.
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return html.simplified();
}

QStringList wordsOf(const QString &text)
{
    // Static so the pattern is compiled once; SkipEmptyParts drops the empty pieces that leading
    // or trailing blanks would give.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

} // namespace

HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Справка"));
    resize(1000, 680);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("HelpSearch"));
    m_search->setPlaceholderText(QStringLiteral("Поиск по руководству"));
    m_search->setClearButtonEnabled(true);
    auto *next = new QPushButton(QStringLiteral("Найти далее"), this);
    auto *previous = new QPushButton(QStringLiteral("Найти ранее"), this);
    m_searchState = new QLabel(this);
    m_searchState->setObjectName(QStringLiteral("HelpSearchState"));

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(next);
    searchRow->addWidget(previous);
    searchRow->addWidget(m_searchState);

    m_contents = new QTreeWidget(this);
    m_contents->setObjectName(QStringLiteral("HelpContents"));
    m_contents->setHeaderLabel(QStringLiteral("Содержание"));
    m_contents->header()->setStretchLastSection(true);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("HelpText"));
    m_browser->setOpenExternalLinks(true);
    // Pictures are named relative to the guide.
    m_browser->setSearchPaths({HelpGuide::folder()});

    auto *split = new QSplitter(this);
    split->addWidget(m_contents);
    split->addWidget(m_browser);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 740});

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(split, 1);

    // The same HTML feeds the browser and the contents tree, so the anchors kept in the tree match
    // the ids in the shown document.
    const QString html = HelpGuide::builtInHtml();
    m_browser->setHtml(html);
    buildContents(html);

    connect(m_contents, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { showChapter(item->data(0, Qt::UserRole).toString()); });
    // Shared by Enter and both buttons: an empty search clears the state label and every highlight
    // instead of calling find(); a failed find() reports in the label.
    auto search = [this](bool backward) {
        const QString text = m_search->text().trimmed();
        if (text.isEmpty()) {
            m_searchState->clear();
            highlightAll(QString());
            return;
        }
        if (!find(text, backward))
            m_searchState->setText(QStringLiteral("Не найдено"));
    };
    connect(m_search, &QLineEdit::returnPressed, this, [search] { search(false); });
    connect(next, &QPushButton::clicked, this, [search] { search(false); });
    connect(previous, &QPushButton::clicked, this, [search] { search(true); });
    // The topics are refiltered before highlighting because places() limits its matches to the
    // topics left listed.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        filterTopics(text.trimmed());
        highlightAll(text.trimmed());
    });
    auto *findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] {
        m_search->setFocus();
        m_search->selectAll();
    });
}

void HelpWindow::buildContents(const QString &html)
{
    // Matches h2 and h3 elements that carry an id; the backreference makes the closing tag the
    // same level, the lazy group stops at the first one, and the dot option lets inner text span
    // lines.
    static const QRegularExpression heading(
        QStringLiteral(R"re(<h([23]) id="([^"]+)">(.*?)</h\1>)re"),
        QRegularExpression::DotMatchesEverythingOption);
    QTreeWidgetItem *chapter = nullptr;
    for (auto it = heading.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const int level = m.captured(1).toInt();
        QTreeWidgetItem *item = nullptr;
        // An h3 goes under the last h2 seen; an h3 before any h2 becomes top-level. Only an h2
        // becomes the new chapter, so h3 items never nest under each other.
        if (level == 3 && chapter)
            item = new QTreeWidgetItem(chapter);
        else
            item = new QTreeWidgetItem(m_contents);
        item->setText(0, plainText(m.captured(3)));
        item->setData(0, Qt::UserRole, m.captured(2));
        if (level <= 2)
            chapter = item;
    }
    m_contents->expandAll();
}

void HelpWindow::setSearchText(const QString &text)
{
    m_search->setText(text);
}

void HelpWindow::filterTopics(const QString &text)
{
    // Built once on first call and kept for every later call. Only top-level items are hidden or
    // shown, so subsections go with their chapter.
    static const HelpGuide guide = HelpGuide::builtIn();
    const QStringList found = guide.matching(text);
    for (int i = 0; i < m_contents->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_contents->topLevelItem(i);
        item->setHidden(!found.contains(item->data(0, Qt::UserRole).toString()));
    }
    if (text.isEmpty())
        m_searchState->clear();
    else if (found.isEmpty())
        m_searchState->setText(QStringLiteral("Не найдено"));
    else
        m_searchState->setText(QStringLiteral("Разделов: %1").arg(found.size()));
}

QStringList HelpWindow::listedTopics() const
{
    QStringList out;
    for (int i = 0; i < m_contents->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_contents->topLevelItem(i);
        if (!item->isHidden())
            out << item->data(0, Qt::UserRole).toString();
    }
    return out;
}

void HelpWindow::showChapter(const QString &anchor)
{
    m_current = anchor;
    m_browser->scrollToAnchor(anchor);
    const auto items
        = m_contents->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive);
    for (QTreeWidgetItem *item : items)
        if (item->data(0, Qt::UserRole).toString() == anchor) {
            m_contents->setCurrentItem(item);
            break;
        }
}

QList<QPair<int, int>> HelpWindow::places(const QString &text) const
{
    QStringList words = wordsOf(text);
    for (QString &w : words)
        w = WordMatch::folded(w);
    QList<QPair<int, int>> out;
    if (words.isEmpty())
        return out;
    // While the search keeps only some topics, their text is where to look.
    const QStringList listed = listedTopics();
    QList<QPair<int, int>> ranges; // [start, end) of each listed topic
    // Ranges are built only while some topic is hidden; with all listed they stay empty and every
    // position counts.
    if (listed.size() < m_contents->topLevelItemCount()) {
        const QList<int> starts = topicStarts();
        for (int i = 0; i < m_contents->topLevelItemCount(); ++i) {
            // The starts-size guard skips topics beyond the count of level-2 blocks, since the
            // i-th start is paired with the i-th top-level item.
            if (m_contents->topLevelItem(i)->isHidden() || i >= starts.size())
                continue;
            // Example: with starts {0, 500, 1200} and only topic 1 listed, its range is [500,
            // 1200); the last topic's range runs to INT_MAX, past the document's end.
            const int end = i + 1 < starts.size() ? starts[i + 1] : INT_MAX;
            ranges.append({starts[i], end});
        }
    }
    const auto wanted = [&](int position) {
        // When every topic is hidden, ranges is empty but listed is short of the count, so no
        // position is wanted and nothing is found.
        return ranges.isEmpty() && listed.size() == m_contents->topLevelItemCount()
            ? true
            : std::any_of(ranges.cbegin(), ranges.cend(), [position](const QPair<int, int> &r) {
                  return position >= r.first && position < r.second;
              });
    };
    // Block by block: the folded text keeps the length of the shown one, so an
    // index in it is a position in the document.
    for (QTextBlock b = m_browser->document()->begin(); b.isValid(); b = b.next()) {
        const QString line = WordMatch::folded(b.text());
        for (const QString &w : std::as_const(words))
            for (qsizetype i = line.indexOf(w); i >= 0; i = line.indexOf(w, i + w.size()))
                if (wanted(b.position() + int(i)))
                    out.append({b.position() + int(i), int(w.size())});
    }
    // Sorting by position puts the hits of all words in document order, which find() relies on to
    // step forward and back.
    std::sort(out.begin(), out.end());
    return out;
}

QList<int> HelpWindow::topicStarts() const
{
    // The topics' headings are the second-level ones, in contents order.
    QList<int> out;
    for (QTextBlock b = m_browser->document()->begin(); b.isValid(); b = b.next())
        if (b.blockFormat().headingLevel() == 2)
            out << b.position();
    return out;
}

bool HelpWindow::find(const QString &text, bool backward)
{
    // find() is public and may get text other than the search line's, so the highlights are redone
    // for that text first.
    highlightAll(text);
    const QList<QPair<int, int>> found = places(text);
    if (found.isEmpty())
        return false;
    // The selection start decides where to go on: forward takes the first hit after it, or at it
    // when nothing is selected; backward takes the last hit before it. Example: hits at 10, 40 and
    // 90 with a selection at 40 give 90 forward and 10 backward; from 90 forward wraps to 10.
    const int at = m_browser->textCursor().selectionStart();
    const bool selected = m_browser->textCursor().hasSelection();
    QPair<int, int> place = backward ? found.last() : found.first(); // wrapped around
    if (backward) {
        for (auto it = found.crbegin(); it != found.crend(); ++it)
            if (it->first < at) {
                place = *it;
                break;
            }
    } else {
        for (const auto &p : found)
            if (p.first > at || (!selected && p.first == at)) {
                place = p;
                break;
            }
    }
    QTextCursor c(m_browser->document());
    c.setPosition(place.first);
    // Selecting the hit marks it and moves the start that the next find() counts from.
    c.setPosition(place.first + place.second, QTextCursor::KeepAnchor);
    m_browser->setTextCursor(c);
    m_browser->ensureCursorVisible();
    return true;
}

void HelpWindow::highlightAll(const QString &text)
{
    QList<QTextEdit::ExtraSelection> marks;
    QTextCharFormat format;
    format.setBackground(QColor(255, 236, 139));
    for (const auto &[position, length] : places(text)) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(m_browser->document());
        mark.cursor.setPosition(position);
        mark.cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        mark.format = format;
        marks.append(mark);
    }
    // The new set replaces the earlier one, so empty or unmatched text clears every mark.
    m_browser->setExtraSelections(marks);
}

} // namespace ruvo
