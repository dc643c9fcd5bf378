#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace ruvo {

// The user guide built into the program, read as a list of topics: each
// second-level heading of the guide opens a topic that runs up to the next one.
// The guide is one HTML text so that it reads and prints as a whole; the topics
// are what the search lists and what F1 opens.
class HelpGuide
{
public:
    struct Topic
    {
        QString anchor; // the heading's id, the topic's name in links and F1
        QString title;
        QString html; // from its heading up to the next topic
        QString text; // the same as plain words, for the search
    };

    // Where the guide and its pictures live; pictures are named relative to it.
    static QString folder();
    // The guide shipped with the program.
    static HelpGuide builtIn();
    static QString builtInHtml();

    explicit HelpGuide(const QString &html);

    const QList<Topic> &topics() const { return m_topics; }
    const Topic *topic(const QString &anchor) const;
    // Topics that hold every word of `query` in their title or text, in
    // guide order. Case does not matter and "ё" reads as "е"; an empty query
    // lists every topic.
    QStringList matching(const QString &query) const;
    // The pictures the guide shows (their `src`, as written).
    QStringList images() const;

    // The topic that tells about a window or panel, by the objectNames of a
    // widget and its parents, innermost first: the first name with a topic
    // wins. Empty when none has one.
    static QString topicForWidgets(const QStringList &objectNames);
    // Every window or panel name that has a topic, with the topic.
    static QList<QPair<QString, QString>> windowTopics();

private:
    QList<Topic> m_topics;
    QString m_html;
};

} // namespace ruvo
