/*
 * Helpers for reading spreadsheet XML parts and writing them back. readRoot rebuilds the root
 * start tag with fixed main and relationship bindings. captureElement serialises an element the
 * program does not interpret into text that stays correct under that root, and declares any outer
 * prefixes the element relies on. The other functions escape text for output, undo _xHHHH_ escapes
 * on input, and turn a part's raw bytes into a QString for the stream reader.
 */
#include "office/XmlUtil.h"

#include <QStringDecoder>
#include <vector>

namespace ruvo::office::xml {

// Uses the same entity rules as the byte-buffer escaper, but has no _xHHHH_ handling for control
// characters or underscores.
QString escaped(QStringView text, bool attribute)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1StringView("&amp;");
            break;
        case u'<':
            out += QLatin1StringView("&lt;");
            break;
        case u'>':
            out += QLatin1StringView("&gt;");
            break;
        case u'"':
            out += attribute ? QLatin1StringView("&quot;") : QLatin1StringView("\"");
            break;
        case u'\n':
            out += attribute ? QLatin1StringView("&#10;") : QLatin1StringView("\n");
            break;
        case u'\t':
            out += attribute ? QLatin1StringView("&#9;") : QLatin1StringView("\t");
            break;
        case u'\r':
            out += QLatin1StringView("&#13;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {

// Builds one namespace declaration with a leading space; an empty prefix gives the default
// namespace. For example, ("r", uri) yields  xmlns:r="uri" with the URI escaped as an attribute
// value.
QString declaration(const QString &prefix, const QString &uri)
{
    return (prefix.isEmpty() ? QStringLiteral(" xmlns=\"")
                             : QStringLiteral(" xmlns:") + prefix + QStringLiteral("=\""))
        + escaped(uri, true) + u'"';
}

} // namespace

Root readRoot(const QXmlStreamReader &reader)
{
    Root root;
    // The two fixed bindings are inserted first, so a source declaration that rebinds "" or "r" is
    // skipped below and the written part keeps these URIs.
    root.bindings.insert(QString(), QString::fromUtf16(MainNamespace));
    root.bindings.insert(QStringLiteral("r"), QString::fromUtf16(RelationshipNamespace));
    root.attributes = declaration(QString(), root.bindings.value(QString()))
        + declaration(QStringLiteral("r"), root.bindings.value(QStringLiteral("r")));
    for (const auto &d : reader.namespaceDeclarations()) {
        const QString prefix = d.prefix().toString();
        if (root.bindings.contains(prefix))
            continue;
        root.bindings.insert(prefix, d.namespaceUri().toString());
        root.attributes += declaration(prefix, d.namespaceUri().toString());
    }
    // Ordinary root attributes are copied under their qualified names, with values re-escaped.
    for (const auto &a : reader.attributes())
        root.attributes += u' ' + a.qualifiedName().toString() + QStringLiteral("=\"")
            + escaped(a.value(), true) + u'"';
    return root;
}

QString captureElement(QXmlStreamReader &reader, const Bindings &root)
{
    // Extension elements of real files nest a few levels; far past that a
    // file is made to hurt.
    constexpr int maxCapturedDepth = 256;
    QString out;
    // Prefixes declared inside the element, innermost last, and how many open
    // scopes declare each: a lookup per tag must not walk every open scope,
    // or a deeply nested element takes minutes.
    std::vector<QStringList> scopes;
    QHash<QString, int> declared;
    Bindings inherited; // prefixes bound outside that the element uses
    qsizetype topTagEnd = -1;
    bool open = false; // a start tag waits for ">" or "/>"
    // Records a prefix that must be declared on the captured top element. That is any prefix other
    // than xml that no open scope inside the capture declares and that the written root binds
    // differently. For example, when the root binds "" to the main namespace, an unprefixed
    // element in no namespace records "" -> "" and so gets xmlns="", which keeps it out of the
    // main namespace.
    const auto use = [&](const QString &prefix, const QString &uri) {
        if (prefix == u"xml")
            return;
        if (declared.value(prefix) > 0)
            return;
        if (root.value(prefix) != uri || (!root.contains(prefix) && !uri.isEmpty()))
            inherited.insert(prefix, uri);
    };
    const auto closeTag = [&] {
        if (open) {
            out += u'>';
            open = false;
        }
    };
    int depth = 0;
    // Begins on the current token, which must be the element's start tag, and stops at its
    // matching end tag without reading past it.
    do {
        switch (reader.tokenType()) {
        case QXmlStreamReader::StartElement: {
            closeTag();
            // The error is raised on the reader itself so the caller sees a failed read, and the
            // partial markup is dropped.
            if (depth >= maxCapturedDepth) {
                reader.raiseError(
                    QStringLiteral("элементы вложены глубже %1 уровней").arg(maxCapturedDepth));
                return {};
            }
            Bindings here;
            for (const auto &d : reader.namespaceDeclarations())
                here.insert(d.prefix().toString(), d.namespaceUri().toString());
            scopes.push_back(here.keys());
            for (auto it = here.cbegin(); it != here.cend(); ++it)
                ++declared[it.key()];
            out += u'<' + reader.qualifiedName().toString();
            use(reader.prefix().toString(), reader.namespaceUri().toString());
            for (auto it = here.cbegin(); it != here.cend(); ++it)
                out += declaration(it.key(), it.value());
            for (const auto &a : reader.attributes()) {
                if (!a.prefix().isEmpty())
                    use(a.prefix().toString(), a.namespaceUri().toString());
                out += u' ' + a.qualifiedName().toString() + QStringLiteral("=\"")
                    + escaped(a.value(), true) + u'"';
            }
            // Marks where the top start tag's attributes end, before its ">" is written, so the
            // collected inherited declarations can be inserted there at the end.
            if (depth == 0)
                topTagEnd = out.size();
            // The start tag is left open; if the next token is its end tag, the element is written
            // as empty with "/>".
            open = true;
            ++depth;
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            // Declarations made by the closing element go out of scope here.
            for (const QString &prefix : scopes.back())
                --declared[prefix];
            scopes.pop_back();
            if (open) {
                out += QLatin1StringView("/>");
                open = false;
            } else {
                out += QStringLiteral("</") + reader.qualifiedName().toString() + u'>';
            }
            break;
        case QXmlStreamReader::Characters:
            closeTag();
            out += escaped(reader.text(), false);
            break;
        case QXmlStreamReader::Comment:
            closeTag();
            out += QStringLiteral("<!--") + reader.text().toString() + QStringLiteral("-->");
            break;
        case QXmlStreamReader::EntityReference:
            closeTag();
            out += escaped(reader.text(), false);
            break;
        // Processing instructions, DTDs and any other token kinds are not copied.
        default:
            break;
        }
        // Depth 0 means the top element has just closed; breaking before readNext leaves the
        // reader on its end tag.
        if (depth == 0)
            break;
        reader.readNext();
    } while (!reader.atEnd() && !reader.hasError());
    // On any read error, including the depth limit, the result is an empty string.
    if (reader.hasError())
        return {};
    QString decls;
    for (auto it = inherited.cbegin(); it != inherited.cend(); ++it)
        decls += declaration(it.key(), it.value());
    if (topTagEnd >= 0)
        out.insert(topTagEnd, decls);
    return out;
}

// Copies the plain stretches between matches and appends one code unit for each escape; text with
// no "_x" is returned unchanged. After an escape is decoded, the search resumes past its closing
// underscore. So "_x005F_x0041_" decodes to "_x0041_", which is the literal the writer escaped.
QString decodeEscapes(QString text)
{
    qsizetype pos = text.indexOf(u"_x");
    if (pos < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    while (pos >= 0) {
        bool ok = false;
        // An escape needs seven units: "_x", four hex digits and "_". A shorter or unterminated
        // match moves the search on by one unit.
        if (pos + 6 < text.size() && text[pos + 6] == u'_') {
            const QStringView hex = QStringView(text).mid(pos + 2, 4);
            const uint code = hex.toUInt(&ok, 16);
            // "_x+1a2_" and the like are not escapes.
            for (const QChar c : hex)
                ok = ok && c.isLetterOrNumber() && c.unicode() < 0x80;
            if (ok) {
                out.append(QStringView(text).mid(last, pos - last));
                out.append(QChar(char16_t(code)));
                last = pos + 7;
            }
        }
        pos = text.indexOf(u"_x", ok ? pos + 7 : pos + 1);
    }
    out.append(QStringView(text).mid(last));
    return out;
}

QString readAllText(QXmlStreamReader &reader)
{
    return reader.readElementText(QXmlStreamReader::IncludeChildElements);
}

QString partText(const QByteArray &data)
{
    // A UTF-16 byte order mark, or "<" next to a zero byte, selects UTF-16 with that byte order;
    // anything else is read as UTF-8.
    const bool le = data.startsWith("\xFF\xFE") || data.startsWith(QByteArray("<\0", 2));
    const bool be = data.startsWith("\xFE\xFF") || data.startsWith(QByteArray("\0<", 2));
    if (le || be) {
        auto decoder = QStringDecoder(le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                                      QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(data);
        // The declaration still names UTF-16, which a QString source must not.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        // Only the declaration is removed; for example, "<?xml version="1.0"
        // encoding="UTF-16"?><a/>" becomes "<a/>".
        if (text.startsWith(u"<?xml")) {
            const qsizetype end = text.indexOf(u"?>");
            if (end > 0)
                text.remove(0, end + 2);
        }
        return text;
    }
    // The UTF-8 byte order mark is dropped before decoding.
    if (data.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(data.mid(3));
    return QString::fromUtf8(data);
}

} // namespace ruvo::office::xml
