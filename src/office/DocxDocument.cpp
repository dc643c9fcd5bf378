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

constexpr qint64 maxPart = 128ll * 1024 * 1024;
constexpr qint64 maxTotal = 256ll * 1024 * 1024;

struct TextNode
{
    qsizetype start = 0; // offsets of the whole <w:t ...>...</w:t> element
    qsizetype end = 0;
    QString tag; // qualified name, usually "w:t"
    QString text;
    bool changed = false;
};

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

QString nodeXml(const TextNode &n)
{
    const QString prefix = n.tag.contains(u':') ? n.tag.section(u':', 0, 0) + u':' : QString();
    QString out;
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
    QList<QList<TextNode>> open;
    QXmlStreamReader r(source);
    qsizetype before = 0;
    while (!r.atEnd()) {
        const auto tt = r.readNext();
        if (tt == QXmlStreamReader::StartElement) {
            if (r.name() == u"p" && r.namespaceUri().endsWith(u"/main")) {
                open.append(QList<TextNode>());
            } else if (r.name() == u"t" && r.namespaceUri().endsWith(u"/main") && !open.isEmpty()) {
                TextNode n;
                n.start = before;
                n.tag = r.qualifiedName().toString();
                n.text = r.readElementText();
                n.end = r.characterOffset();
                open.last().append(n);
            }
        } else if (tt == QXmlStreamReader::EndElement && r.name() == u"p" && !open.isEmpty()) {
            done.append(open.takeLast());
        }
        before = r.characterOffset();
    }
    if (r.hasError())
        throw Error(
            ErrorCode::Document,
            QStringLiteral("Документ повреждён: часть «%1» (%2).").arg(part, r.errorString()));
    return done;
}

int replaceInParagraph(QList<TextNode> &nodes, const QString &placeholder, const QString &value,
                       int limit)
{
    int count = 0;
    qsizetype from = 0;
    while (limit < 0 || count < limit) {
        QString joined;
        for (const TextNode &n : nodes)
            joined += n.text;
        const qsizetype at = joined.indexOf(placeholder, from);
        if (at < 0)
            return count;
        const qsizetype end = at + placeholder.size();
        // Locate the nodes holding the first and the last character.
        qsizetype pos = 0;
        int first = -1, last = -1;
        qsizetype firstOffset = 0, lastOffset = 0;
        for (int i = 0; i < nodes.size(); ++i) {
            const qsizetype len = nodes[i].text.size();
            if (first < 0 && at < pos + len) {
                first = i;
                firstOffset = at - pos;
            }
            if (end <= pos + len) {
                last = i;
                lastOffset = end - pos;
                break;
            }
            pos += len;
        }
        if (first < 0 || last < 0)
            return count;
        if (first == last) {
            nodes[first].text.replace(firstOffset, placeholder.size(), value);
        } else {
            nodes[first].text = nodes[first].text.left(firstOffset) + value;
            for (int i = first + 1; i < last; ++i) {
                nodes[i].text.clear();
                nodes[i].changed = true;
            }
            nodes[last].text = nodes[last].text.mid(lastOffset);
            nodes[last].changed = true;
        }
        nodes[first].changed = true;
        from = at + value.size();
        ++count;
    }
    return count;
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
        if (!name.startsWith(u"word/") || !name.endsWith(u".xml") || name.count(u'/') != 1)
            continue;
        const QString base = name.mid(5);
        if (base == u"document.xml" || base.startsWith(u"header") || base.startsWith(u"footer")
            || base == u"footnotes.xml" || base == u"endnotes.xml")
            m_textParts.append(name);
    }
    // Checked now, so that a damaged part fails on opening, not half way through filling.
    for (const QString &p : std::as_const(m_textParts))
        paragraphs(xml::partText(parts.value(p)), p);
    m_parts = std::move(parts);
}

int DocxDocument::replace(const QString &placeholder, const QString &value)
{
    return replace(placeholder, value, -1);
}

int DocxDocument::replace(const QString &placeholder, const QString &value, int limit)
{
    if (placeholder.isEmpty() || limit == 0)
        return 0;
    int total = 0;
    QStringList parts = m_textParts;
    parts.removeOne(QStringLiteral("word/document.xml"));
    parts.prepend(QStringLiteral("word/document.xml"));
    for (const QString &p : std::as_const(parts)) {
        if (limit >= 0 && total >= limit)
            break;
        QString source = xml::partText(m_parts.value(p));
        if (!source.contains(placeholder.left(1)))
            continue;
        auto paras = paragraphs(source, p);
        QList<TextNode> changed;
        for (auto &nodes : paras) {
            total += replaceInParagraph(nodes, placeholder, value, limit < 0 ? -1 : limit - total);
            for (const TextNode &n : nodes) {
                if (n.changed)
                    changed.append(n);
            }
        }
        if (changed.isEmpty())
            continue;
        std::sort(changed.begin(), changed.end(),
                  [](const TextNode &a, const TextNode &b) { return a.start > b.start; });
        for (const TextNode &n : std::as_const(changed))
            source.replace(n.start, n.end - n.start, nodeXml(n));
        m_parts.insert(p, source.toUtf8());
    }
    return total;
}

int DocxDocument::replace(const QList<QPair<QString, QString>> &values)
{
    int total = 0;
    for (const auto &[key, value] : values)
        total += replace(key, value);
    return total;
}

namespace {

QString partPlainText(const QByteArray &part, int maxChars)
{
    QString out;
    QXmlStreamReader r(part);
    while (!r.atEnd() && (maxChars < 0 || out.size() < maxChars)) {
        const auto tt = r.readNext();
        if (tt == QXmlStreamReader::StartElement) {
            const auto n = r.name();
            if (n == u"tabs")
                r.skipCurrentElement(); // a paragraph's tab stops, not tab characters
            else if (n == u"t")
                out += r.readElementText();
            else if (n == u"tab")
                out += u'\t';
            else if (n == u"br" || n == u"cr")
                out += u'\n';
        } else if (tt == QXmlStreamReader::EndElement && r.name() == u"p") {
            out += u'\n';
        }
    }
    return maxChars >= 0 ? out.left(maxChars) : out;
}

} // namespace

QString DocxDocument::plainText(int maxChars) const
{
    return partPlainText(m_parts.value(QStringLiteral("word/document.xml")), maxChars);
}

QString DocxDocument::allText() const
{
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
    writeFileAtomically(path, toData());
}

} // namespace ruvo::office
