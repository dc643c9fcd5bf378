#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

namespace ruvo::office {

// A word-processor document (.docx) whose placeholders are filled in place.
class DocxDocument
{
public:
    void load(const QString &path); // throws Error
    void loadData(const QByteArray &data);
    void save(const QString &path) const;
    QByteArray toData() const;

    // Replaces every occurrence of `placeholder` in the body, headers, footers and
    // notes, also when the word processor split it over several runs; the text
    // takes the formatting of the run where the placeholder begins. Line breaks in
    // the value become line breaks of the document. Returns the number replaced.
    int replace(const QString &placeholder, const QString &value);
    // The first `limit` occurrences only, the body before headers and footers.
    int replace(const QString &placeholder, const QString &value, int limit);
    // In the given order; returns the total number replaced.
    int replace(const QList<QPair<QString, QString>> &values);

    // Text of the body: paragraphs end with "\n", tabs are "\t". At most maxChars
    // characters when maxChars >= 0.
    QString plainText(int maxChars = -1) const;
    // Text of every part a placeholder may stand in: the body, then the
    // headers, footers and notes (each variant of them), one after another.
    QString allText() const;

private:
    int replaceAll(const QList<QPair<QString, QString>> &values, int limit);

    QMap<QString, QByteArray> m_parts;
    QStringList m_textParts;
};

} // namespace ruvo::office
