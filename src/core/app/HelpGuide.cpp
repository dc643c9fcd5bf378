/*
 * Splits the guide's HTML into topics, one per `<h2 id="…">` heading, and keeps each topic's
 * markup and plain text side by side. The plain text feeds a word search, and the anchors are what
 * links and F1 open. F1 works from a fixed table that maps window and panel objectNames to
 * anchors. That table is searched by the chain of names of a widget and its parents, so the
 * innermost widget that has an entry decides the topic.
 */
#include "core/app/HelpGuide.h"

#include "core/common/WordMatch.h"

#include <QFile>
#include <QPair>
#include <QRegularExpression>
#include <algorithm>

namespace ruvo {

namespace {

// Markup to searchable words. Tags become spaces so that "a<br>b" reads as two words, not "ab".
QString plainText(QString html)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    html.replace(tag, QStringLiteral(" "));
    html.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    html.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    html.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    html.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    // `&amp;` is decoded last: "&amp;lt;" becomes the literal "&lt;", not "<". Decoding it first
    // would turn text that shows an entity into the character itself.
    html.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return html.simplified();
}

// Window and panel names (their objectName) and the topic each opens on F1.
// A widget without an entry takes the topic of the nearest parent that has one.
const QList<QPair<QString, QString>> &windowTopicTable()
{
    // Built on first use and kept for the program's life. A name listed twice would only ever give
    // its first topic, since lookups stop at the first match.
    static const QList<QPair<QString, QString>> table = {
        // The estimate and what sits around it in the main window.
        {QStringLiteral("Form1"), QStringLiteral("first")},
        {QStringLiteral("TabItem1"), QStringLiteral("first")},
        {QStringLiteral("Form2"), QStringLiteral("params")},
        {QStringLiteral("KoefFrame"), QStringLiteral("coefficients")},
        {QStringLiteral("MultiViewKoef"), QStringLiteral("coefficients")},
        {QStringLiteral("EditorKoef"), QStringLiteral("coefficients")},
        {QStringLiteral("KoefAddNew"), QStringLiteral("coefficients")},
        {QStringLiteral("EditFromAktSmeta"), QStringLiteral("documents")},
        {QStringLiteral("TabItem2"), QStringLiteral("brigade")},
        // Catalogues.
        {QStringLiteral("LayoutRas"), QStringLiteral("catalogues")},
        {QStringLiteral("EditFind"), QStringLiteral("catalogues")},
        {QStringLiteral("TCopyRas"), QStringLiteral("catalogues")},
        {QStringLiteral("TKonverter"), QStringLiteral("catalogues")},
        {QStringLiteral("TRedPrimRas"), QStringLiteral("catalogues")},
        {QStringLiteral("MultiViewMat"), QStringLiteral("materials")},
        {QStringLiteral("ListMatFrame"), QStringLiteral("materials")},
        {QStringLiteral("FormMoveMat"), QStringLiteral("materials")},
        {QStringLiteral("TResurseFrame"), QStringLiteral("materials")},
        {QStringLiteral("ImportProgress"), QStringLiteral("import")},
        // Parties and their documents.
        {QStringLiteral("TZakazAndObject"), QStringLiteral("customers")},
        {QStringLiteral("TBossDir"), QStringLiteral("customers")},
        {QStringLiteral("TFindDoc"), QStringLiteral("customers")},
        {QStringLiteral("TPictureView"), QStringLiteral("customers")},
        {QStringLiteral("TPodryadList"), QStringLiteral("contractors")},
        {QStringLiteral("FormKS2"), QStringLiteral("ks2")},
        {QStringLiteral("TFAccount"), QStringLiteral("invoice")},
        {QStringLiteral("TContract"), QStringLiteral("contract")},
        // Ledgers.
        {QStringLiteral("TKassaBook"), QStringLiteral("cash")},
        {QStringLiteral("TSkladMat"), QStringLiteral("stock")},
        {QStringLiteral("TDohodMat"), QStringLiteral("stock")},
        // Rooms.
        {QStringLiteral("LinkShemFrameForm"), QStringLiteral("rooms")},
        {QStringLiteral("TFormShem"), QStringLiteral("rooms")},
        // Online services.
        {QStringLiteral("TCreateRasRuvo"), QStringLiteral("online")},
        {QStringLiteral("TServerSmeta"), QStringLiteral("online")},
        {QStringLiteral("TFormUpdate"), QStringLiteral("online")},
        {QStringLiteral("TNews"), QStringLiteral("online")},
    };
    return table;
}

} // namespace

QString HelpGuide::folder()
{
    // A Qt resource path, so the guide and its pictures are compiled into the program rather than
    // read from disk.
    return QStringLiteral(":/help");
}

QString HelpGuide::builtInHtml()
{
    QFile f(folder() + QStringLiteral("/guide.html"));
    // A missing resource still yields valid HTML, but with no `<h2 id>` in it, so a guide built
    // from this text has no topics.
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<p>Руководство не найдено в программе (%1).</p>").arg(f.fileName());
    return QString::fromUtf8(f.readAll());
}

HelpGuide HelpGuide::builtIn()
{
    return HelpGuide(builtInHtml());
}

HelpGuide::HelpGuide(const QString &html) : m_html(html)
{
    // The heading must be written exactly as `<h2 id="…">`; one with other attributes is not a
    // topic. The non-greedy title and DotMatchesEverything let a title run over line breaks
    // without swallowing the next heading.
    static const QRegularExpression heading(QStringLiteral(R"re(<h2 id="([^"]+)">(.*?)</h2>)re"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QList<QRegularExpressionMatch> starts;
    for (auto it = heading.globalMatch(html); it.hasNext();)
        starts << it.next();
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const auto &m = starts[i];
        // A topic ends where the next heading starts; the last one ends at `</body>`, or at the
        // end of the text when there is none. With headings at 100 and 500 and `</body>` at 900,
        // the topics cover [100,500) and [500,900). Text before the first heading belongs to no
        // topic.
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1].capturedStart()
                                                    : html.indexOf(QStringLiteral("</body>"));
        Topic t;
        t.anchor = m.captured(1);
        t.title = plainText(m.captured(2));
        t.html = html.mid(m.capturedStart(), (end < 0 ? html.size() : end) - m.capturedStart());
        t.text = plainText(t.html);
        m_topics << t;
    }
}

// Linear search; with duplicate anchors the first wins. The pointer points into m_topics and stays
// valid only as long as this guide.
const HelpGuide::Topic *HelpGuide::topic(const QString &anchor) const
{
    for (const Topic &t : m_topics)
        if (t.anchor == anchor)
            return &t;
    return nullptr;
}

QStringList HelpGuide::matching(const QString &query) const
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // An empty or all-blank query gives no words; all_of over none is true, so every topic
    // matches.
    const QStringList words = query.split(blanks, Qt::SkipEmptyParts);
    QStringList out;
    for (const Topic &t : m_topics) {
        // The space keeps the last word of the title from joining the first word of the text into
        // one word.
        const QString all = t.title + QLatin1Char(' ') + t.text;
        const bool found = std::all_of(words.cbegin(), words.cend(), [&](const QString &w) {
            return WordMatch::contains(all, w);
        });
        if (found)
            out << t.anchor;
    }
    return out;
}

QStringList HelpGuide::images() const
{
    // Only double-quoted `src` values are found, in document order. A picture used twice is listed
    // twice.
    static const QRegularExpression img(QStringLiteral(R"re(<img\b[^>]*\bsrc="([^"]+)")re"));
    QStringList out;
    for (auto it = img.globalMatch(m_html); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

QString HelpGuide::topicForWidgets(const QStringList &objectNames)
{
    // Names are the outer loop, so the order of the widget chain decides, not the table's. For
    // ["EditorKoef", "Form1"] the result is "coefficients", not "first".
    for (const QString &name : objectNames)
        for (const auto &[window, topic] : windowTopicTable())
            if (window == name)
                return topic;
    return {};
}

QList<QPair<QString, QString>> HelpGuide::windowTopics()
{
    // Returns a copy, so callers cannot change the shared table.
    return windowTopicTable();
}

} // namespace ruvo
