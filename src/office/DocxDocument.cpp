/*
 * Loads a .docx package into memory as its zip parts, replaces placeholders in the text of the
 * body, headers, footers, footnotes and endnotes, extracts plain text, and writes the package
 * back. Replacing works on each part's XML text. paragraphs() finds the text elements and their
 * character offsets, replaceInParagraph edits their texts even across run boundaries, and
 * replaceAll splices only the rewritten elements back into the source text. The XML between those
 * elements stays as it was. load or loadData must succeed before replace, the text readers or save
 * have parts to work on.
 */
#include "office/DocxDocument.h"

#include "office/Error.h"
#include "office/FileWrite.h"
#include "office/XmlUtil.h"
#include "office/ZipPackage.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <algorithm>

namespace ruvo::office {

namespace {

// Limits on one unpacked part and on the whole package, both handed to ZipPackage::read. load also
// checks the file's size against maxTotal before reading it.
constexpr qint64 maxPart = 128ll * 1024 * 1024;
constexpr qint64 maxTotal = 256ll * 1024 * 1024;

struct TextNode
{
    qsizetype start = 0; // offsets of the whole <w:t ...>...</w:t> element
    qsizetype end = 0;
    QString tag; // qualified name, usually "w:t"
    QString text;
    // Set when a replacement touched this run; only such runs are written back.
    bool changed = false;
};

// Escapes &, < and >, and drops control characters below U+0020 except tab. Newlines never get
// here, because nodeXml has already split on them; a lone carriage return is dropped.
QString escape(const QString &s)
{
    QString out;
    out.reserve(s.size() + 8);
    for (QChar c : s) {
        switch (c.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        default:
            if (c.unicode() >= 0x20 || c == u'\t')
                out += c;
        }
    }
    return out;
}

// Each line becomes its own element with xml:space="preserve", so edge spaces survive, and lines
// are joined by a break. With tag "w:t", "a\nb" gives <w:t xml:space="preserve">a</w:t><w:br/><w:t
// xml:space="preserve">b</w:t>.
QString nodeXml(const TextNode &n)
{
    // The break takes the tag's prefix: "w:t" gives "w:br", and an unprefixed tag gives an
    // unprefixed "br".
    const QString prefix = n.tag.contains(u':') ? n.tag.section(u':', 0, 0) + u':' : QString();
    QString out;
    // "\r\n" counts as one break, not two.
    const QStringList lines
        = QString(n.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += u'<' + prefix + QStringLiteral("br/>");
        out += u'<' + n.tag + QStringLiteral(" xml:space=\"preserve\">") + escape(lines[i])
            + QStringLiteral("</") + n.tag + u'>';
    }
    return out;
}

// Paragraphs of a part with their text elements, in document order.
QList<QList<TextNode>> paragraphs(const QString &source, const QString &part)
{
    QList<QList<TextNode>> done;
    // A stack of open paragraphs. A paragraph nested inside another (in a text box) pushes a new
    // list, and each end tag closes the innermost, so an inner paragraph reaches `done` before the
    // one holding it.
    QList<QList<TextNode>> open;
    QXmlStreamReader r(source);
    // The offset where the current token began, which is the end of the previous one; a text
    // element starts there.
    qsizetype before = 0;
    while (!r.atEnd()) {
        const auto tt = r.readNext();
        if (tt == QXmlStreamReader::StartElement) {
            // Matched by a namespace URI ending in "/main", so any prefix works.
            if (r.name() == u"p" && r.namespaceUri().endsWith(u"/main")) {
                open.append(QList<TextNode>());
            } else if (r.name() == u"t" && r.namespaceUri().endsWith(u"/main") && !open.isEmpty()) {
                TextNode n;
                n.start = before;
                n.tag = r.qualifiedName().toString();
                // readElementText reads through the end tag, so the offset read next marks the end
                // of the whole element.
                n.text = r.readElementText();
                n.end = r.characterOffset();
                open.last().append(n);
            }
        } else if (tt == QXmlStreamReader::EndElement && r.name() == u"p" && !open.isEmpty()) {
            done.append(open.takeLast());
        }
        before = r.characterOffset();
    }
    // A malformed part throws with its name; loadData relies on this to refuse a broken file on
    // opening.
    if (r.hasError())
        throw Error(
            ErrorCode::Document,
            QStringLiteral("Документ повреждён: часть «%1» (%2).").arg(part, r.errorString()));
    return done;
}

// Replaces the occurrences of `placeholder` in the joined text of a
// paragraph's runs, left to right and at most `limit` (all when negative), in
// one walk over the runs: the value goes into the run where the placeholder
// begins, the rest of it leaves the runs it spans.
int replaceInParagraph(QList<TextNode> &nodes, const QString &placeholder, const QString &value,
                       int limit)
{
    // Placeholders are searched in the runs' joined text, so one split over several runs by
    // formatting is still found.
    QString joined;
    for (const TextNode &n : std::as_const(nodes))
        joined += n.text;
    QList<qsizetype> hits;
    // The search goes on after each hit, so hits never overlap: "aa" occurs once in "aaa".
    for (qsizetype at = joined.indexOf(placeholder); at >= 0 && (limit < 0 || hits.size() < limit);
         at = joined.indexOf(placeholder, at + placeholder.size()))
        hits.append(at);
    if (hits.isEmpty())
        return 0;
    qsizetype start = 0;
    qsizetype h = 0;
    for (TextNode &node : nodes) {
        const qsizetype end = start + node.text.size();
        QString out;
        bool changed = false;
        qsizetype pos = start;
        while (h < hits.size() && hits.at(h) < end) {
            const qsizetype hitStart = hits.at(h), hitEnd = hitStart + placeholder.size();
            // A hit that began in an earlier run has hitStart below pos. Here only its tail is
            // dropped, and the value is not written again.
            if (hitStart >= pos) {
                out += QStringView(joined).mid(pos, hitStart - pos);
                out += value;
            }
            changed = true;
            // For runs "{na" and "me}" with placeholder "{name}" at 0: run 1 gets the value, pos
            // becomes 3, and the loop breaks because 6 > 3. Run 2 writes nothing for the hit,
            // skips to 6, moves to the next hit, and is left empty.
            pos = std::min(hitEnd, end);
            if (hitEnd > end)
                break; // the placeholder goes on in the next run
            ++h;
        }
        if (changed) {
            out += QStringView(joined).mid(pos, end - pos);
            node.text = std::move(out);
            node.changed = true;
        }
        start = end;
    }
    // Returns the number of hits, not the number of runs changed.
    return int(hits.size());
}

} // namespace

void DocxDocument::load(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(ErrorCode::Document,
                    QStringLiteral("Не удалось открыть файл «%1»: %2.")
                        .arg(QFileInfo(path).fileName(), f.errorString()));
    if (f.size() > maxTotal)
        throw Error(ErrorCode::Document,
                    QStringLiteral("Файл «%1» слишком велик.").arg(QFileInfo(path).fileName()));
    try {
        loadData(f.readAll());
    } catch (const Error &e) {
        // The file name is added in front of whatever loadData threw.
        throw Error(ErrorCode::Document,
                    QStringLiteral("Файл «%1» не читается. %2")
                        .arg(QFileInfo(path).fileName(), e.message()));
    }
}

void DocxDocument::loadData(const QByteArray &data)
{
    auto parts = ZipPackage::read(data, maxPart, maxTotal);
    if (!parts.contains(QStringLiteral("word/document.xml")))
        throw Error(ErrorCode::Document, QStringLiteral("Это не документ Word (.docx)."));
    m_textParts.clear();
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        const QString &name = it.key();
        // Only XML parts directly under word/ qualify; "word/theme/theme1.xml" has two slashes and
        // is skipped.
        if (!name.startsWith(u"word/") || !name.endsWith(u".xml") || name.count(u'/') != 1)
            continue;
        const QString base = name.mid(5);
        // Headers and footers match by prefix, as in header1.xml or footer2.xml.
        if (base == u"document.xml" || base.startsWith(u"header") || base.startsWith(u"footer")
            || base == u"footnotes.xml" || base == u"endnotes.xml")
            m_textParts.append(name);
    }
    // Checked now, so that a damaged part fails on opening, not half way through filling.
    for (const QString &p : std::as_const(m_textParts))
        paragraphs(xml::partText(parts.value(p)), p);
    // The new parts are kept only after every text part has parsed.
    m_parts = std::move(parts);
}

int DocxDocument::replace(const QString &placeholder, const QString &value)
{
    return replace(placeholder, value, -1);
}

int DocxDocument::replace(const QString &placeholder, const QString &value, int limit)
{
    // An empty placeholder, or a limit of 0, replaces nothing and returns 0.
    if (placeholder.isEmpty() || limit == 0)
        return 0;
    return replaceAll({{placeholder, value}}, limit);
}

int DocxDocument::replace(const QList<QPair<QString, QString>> &values)
{
    return replaceAll(values, -1);
}

int DocxDocument::replaceAll(const QList<QPair<QString, QString>> &values, int limit)
{
    int total = 0;
    // The body goes first, so under a limit its occurrences are used before those in headers and
    // footers.
    QStringList parts = m_textParts;
    parts.removeOne(QStringLiteral("word/document.xml"));
    parts.prepend(QStringLiteral("word/document.xml"));
    // Each part is read and written once, whatever the number of values and
    // placeholders: a value never crosses a paragraph, so the values go in
    // their order paragraph by paragraph.
    for (const QString &p : std::as_const(parts)) {
        if (limit >= 0 && total >= limit)
            break;
        const QString source = xml::partText(m_parts.value(p));
        auto paras = paragraphs(source, p);
        QList<TextNode> changed;
        for (auto &nodes : paras) {
            for (const auto &[key, value] : values) {
                // Empty keys are always skipped, and once the limit is reached so are the
                // remaining pairs. A value put in by one pair can be matched by a later pair in
                // the same paragraph.
                if (key.isEmpty() || (limit >= 0 && total >= limit))
                    continue;
                // Only what is left of the limit is passed on: with a limit of 3 and 2 done, at
                // most 1 more.
                total += replaceInParagraph(nodes, key, value, limit < 0 ? -1 : limit - total);
            }
            for (TextNode &n : nodes) {
                // Changed runs are moved out; paras is not read again afterwards.
                if (n.changed)
                    changed.append(std::move(n));
            }
        }
        if (changed.isEmpty())
            continue;
        // Paragraphs inside text boxes close before the one holding them.
        std::sort(changed.begin(), changed.end(),
                  [](const TextNode &a, const TextNode &b) { return a.start < b.start; });
        // Splicing in start order: copy the source up to each changed element, write its new XML,
        // then go on from its end.
        QString out;
        out.reserve(source.size() + source.size() / 8);
        qsizetype from = 0;
        for (const TextNode &n : std::as_const(changed)) {
            out += QStringView(source).mid(from, n.start - from);
            out += nodeXml(n);
            from = n.end;
        }
        out += QStringView(source).mid(from);
        // The rewritten part is stored back as UTF-8.
        m_parts.insert(p, out.toUtf8());
    }
    return total;
}

namespace {

QString partPlainText(const QByteArray &part, int maxChars)
{
    QString out;
    QXmlStreamReader r(part);
    // Reading stops once maxChars is reached; the result is then cut to exactly maxChars, since
    // one text element can overshoot.
    while (!r.atEnd() && (maxChars < 0 || out.size() < maxChars)) {
        const auto tt = r.readNext();
        if (tt == QXmlStreamReader::StartElement) {
            const auto n = r.name();
            // Elements are matched by local name only, whatever their namespace.
            if (n == u"tabs")
                r.skipCurrentElement(); // a paragraph's tab stops, not tab characters
            else if (n == u"t")
                out += r.readElementText();
            else if (n == u"tab")
                out += u'\t';
            else if (n == u"br" || n == u"cr")
                out += u'\n';
        } else if (tt == QXmlStreamReader::EndElement && r.name() == u"p") {
            // Every paragraph end adds a newline, so non-empty text ends with one.
            out += u'\n';
        }
    }
    return maxChars >= 0 ? out.left(maxChars) : out;
}

} // namespace

QString DocxDocument::plainText(int maxChars) const
{
    // Only the body is read; allText adds the other text parts.
    return partPlainText(m_parts.value(QStringLiteral("word/document.xml")), maxChars);
}

QString DocxDocument::allText() const
{
    // Every other text part follows the body, each after a newline, with no limit on length.
    QString out = plainText();
    for (const QString &p : m_textParts) {
        if (p != u"word/document.xml")
            out += u'\n' + partPlainText(m_parts.value(p), -1);
    }
    return out;
}

QByteArray DocxDocument::toData() const
{
    QList<QPair<QString, QByteArray>> entries;
    // The content types part comes first, as word processors write it.
    const QString ct = QStringLiteral("[Content_Types].xml");
    if (m_parts.contains(ct))
        entries.append({ct, m_parts.value(ct)});
    for (auto it = m_parts.cbegin(); it != m_parts.cend(); ++it) {
        if (it.key() != ct)
            entries.append({it.key(), it.value()});
    }
    return ZipPackage::write(entries);
}

void DocxDocument::save(const QString &path) const
{
    // The whole package is zipped before writing begins, so an error while zipping leaves the file
    // untouched.
    writeFileAtomically(path, toData());
}

} // namespace ruvo::office
