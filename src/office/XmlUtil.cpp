#include "office/XmlUtil.h"

#include <QStringDecoder>

namespace ruvo::office::xml {

QString captureElement(QXmlStreamReader &reader, const QString &source, qsizetype start)
{
    reader.skipCurrentElement();
    const qsizetype end = reader.characterOffset();
    if (start < 0 || end > source.size() || end < start)
        return {};
    return source.mid(start, end - start);
}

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
        if (pos + 6 < text.size() && text[pos + 6] == u'_') {
            const uint code = QStringView(text).mid(pos + 2, 4).toUInt(&ok, 16);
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
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        auto decoder = QStringDecoder(QStringDecoder::Utf16, QStringDecoder::Flag::Stateless);
        return decoder.decode(data);
    }
    return QString::fromUtf8(data);
}

QString rootAttributes(const QXmlStreamReader &reader)
{
    QString out;
    const auto decls = reader.namespaceDeclarations();
    for (const auto &d : decls) {
        out += u' ';
        out += d.prefix().isEmpty() ? QStringLiteral("xmlns")
                                    : QStringLiteral("xmlns:") + d.prefix().toString();
        out += QStringLiteral("=\"") + d.namespaceUri().toString().toHtmlEscaped() + u'"';
    }
    const auto attrs = reader.attributes();
    for (const auto &a : attrs) {
        out += u' ' + a.qualifiedName().toString() + QStringLiteral("=\"")
            + a.value().toString().toHtmlEscaped() + u'"';
    }
    return out;
}

} // namespace ruvo::office::xml
