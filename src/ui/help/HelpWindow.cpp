#include "ui/help/HelpWindow.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ruvo {

namespace {

const QString guideResource = QStringLiteral(":/help/guide.html");

QString readGuide()
{
    QFile f(guideResource);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<p>Руководство не найдено в программе (%1).</p>").arg(guideResource);
    return QString::fromUtf8(f.readAll());
}

QString plainText(QString html)
{
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return html.simplified();
}

} // namespace

HelpWindow::HelpWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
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

    auto *split = new QSplitter(this);
    split->addWidget(m_contents);
    split->addWidget(m_browser);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 740});

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(split, 1);

    const QString html = readGuide();
    m_browser->setHtml(html);
    buildContents(html);

    connect(m_contents, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        showChapter(item->data(0, Qt::UserRole).toString());
    });
    auto search = [this](bool backward) {
        const QString text = m_search->text().trimmed();
        if (text.isEmpty()) {
            m_searchState->clear();
            highlightAll(QString());
            return;
        }
        m_searchState->setText(find(text, backward) ? QString() : QStringLiteral("Не найдено"));
    };
    connect(m_search, &QLineEdit::returnPressed, this, [search] { search(false); });
    connect(next, &QPushButton::clicked, this, [search] { search(false); });
    connect(previous, &QPushButton::clicked, this, [search] { search(true); });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        highlightAll(text.trimmed());
        m_searchState->clear();
    });
    auto *findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] {
        m_search->setFocus();
        m_search->selectAll();
    });
}

void HelpWindow::buildContents(const QString &html)
{
    static const QRegularExpression heading(
        QStringLiteral(R"re(<h([23]) id="([^"]+)">(.*?)</h\1>)re"),
        QRegularExpression::DotMatchesEverythingOption);
    QTreeWidgetItem *chapter = nullptr;
    for (auto it = heading.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const int level = m.captured(1).toInt();
        QTreeWidgetItem *item = nullptr;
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

void HelpWindow::showChapter(const QString &anchor)
{
    m_browser->scrollToAnchor(anchor);
}

bool HelpWindow::find(const QString &text, bool backward)
{
    highlightAll(text);
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward
                                                    : QTextDocument::FindFlags();
    if (m_browser->find(text, flags))
        return true;
    // Wrap around once, from the other end.
    QTextCursor c = m_browser->textCursor();
    c.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    m_browser->setTextCursor(c);
    return m_browser->find(text, flags);
}

void HelpWindow::highlightAll(const QString &text)
{
    QList<QTextEdit::ExtraSelection> marks;
    if (!text.isEmpty()) {
        QTextCharFormat format;
        format.setBackground(QColor(255, 236, 139));
        QTextCursor c(m_browser->document());
        while (!(c = m_browser->document()->find(text, c)).isNull()) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = c;
            mark.format = format;
            marks.append(mark);
        }
    }
    m_browser->setExtraSelections(marks);
}

} // namespace ruvo
