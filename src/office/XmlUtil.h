#pragma once

#include <QHash>
#include <QString>
#include <QXmlStreamReader>

namespace ruvo::office::xml {

inline constexpr const char16_t *MainNamespace
    = u"http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr const char16_t *RelationshipNamespace
    = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Prefix -> namespace the root element of a written part declares.
using Bindings = QHash<QString, QString>;

// Root of a part as it will be written back: the main namespace is the default
// one and "r" the relationships one, whatever prefixes the original used;
// other declarations and attributes stay as written.
struct Root
{
    QString attributes; // " xmlns=... xmlns:r=... other", ready for the start tag
    Bindings bindings;
};
Root readRoot(const QXmlStreamReader &reader);

// Re-serialises the current element and its content, then leaves the reader on
// its end tag. A prefix the element uses but inherits from outside it is declared
// on it, unless the written root binds it alike.
QString captureElement(QXmlStreamReader &reader, const Bindings &root);

// Calls `child(name, capture)` for each child element of the current element,
// which must read or skip the child; `capture()` does so and returns the
// child's markup, for parts kept without being understood. Leaves the reader on
// the end tag of the current element.
template<typename Child>
void readChildren(QXmlStreamReader &reader, const Bindings &root, Child child)
{
    const auto capture = [&] {
        return captureElement(reader, root);
    };
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::EndElement)
            break;
        if (token == QXmlStreamReader::StartElement)
            child(reader.name().toString(), capture);
    }
}

// Reverses the _xHHHH_ escapes of spreadsheet text.
QString decodeEscapes(QString text);

// Text of an element and all its descendants; the reader ends on its end tag.
QString readAllText(QXmlStreamReader &reader);

// Decodes a part as XML text (UTF-8, or UTF-16 by its byte order mark or
// its first bytes).
QString partText(const QByteArray &data);

// Attribute or element text escaped for XML.
QString escaped(QStringView text, bool attribute);

} // namespace ruvo::office::xml
