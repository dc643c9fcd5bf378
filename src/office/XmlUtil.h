#pragma once

#include <QString>
#include <QXmlStreamReader>

namespace ruvo::office::xml {

// The reader must have been fed the QString `source`; `start` is the offset at
// which the current start element begins. Leaves the reader after its end tag.
QString captureElement(QXmlStreamReader &reader, const QString &source, qsizetype start);

// Calls `child(name, capture)` for each child element of the current element,
// which must read or skip the child; `capture()` does so and returns the
// child's markup as written, for parts kept without being understood. Leaves
// the reader on the end tag of the current element.
template<typename Child>
void readChildren(QXmlStreamReader &reader, const QString &source, Child child)
{
    qsizetype start = reader.characterOffset();
    const auto capture = [&] {
        return captureElement(reader, source, start);
    };
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::EndElement)
            break;
        if (token == QXmlStreamReader::StartElement)
            child(reader.name().toString(), capture);
        start = reader.characterOffset();
    }
}

// Reverses the _xHHHH_ escapes of spreadsheet text.
QString decodeEscapes(QString text);

// Text of an element and all its descendants; the reader ends on its end tag.
QString readAllText(QXmlStreamReader &reader);

// Decodes a part as XML text, refusing what is not UTF-8/UTF-16.
QString partText(const QByteArray &data);

// Root element's attributes and namespace declarations as they were written.
QString rootAttributes(const QXmlStreamReader &reader);

} // namespace ruvo::office::xml
