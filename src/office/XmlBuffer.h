#pragma once

#include <QByteArray>
#include <QString>

namespace ruvo::office {

// Append-only UTF-8 XML text. Hand-rolled because sheet data is written cell by
// cell and a general XML writer costs more than the rest of the save together.
class XmlBuffer
{
public:
    explicit XmlBuffer(qsizetype reserve = 4096) { m_data.reserve(reserve); }

    XmlBuffer &raw(const char *s)
    {
        m_data.append(s);
        return *this;
    }
    XmlBuffer &raw(const QByteArray &s)
    {
        m_data.append(s);
        return *this;
    }
    XmlBuffer &raw(QStringView s);
    XmlBuffer &ch(char c)
    {
        m_data.append(c);
        return *this;
    }
    // Element text or attribute value, escaped; control characters use the _xHHHH_ form.
    XmlBuffer &text(QStringView s);
    XmlBuffer &attr(const char *name, QStringView value);
    XmlBuffer &attr(const char *name, QLatin1StringView value)
    {
        return attr(name, QStringView(QString(value)));
    }
    XmlBuffer &attr(const char *name, const QString &value)
    {
        return attr(name, QStringView(value));
    }
    XmlBuffer &attr(const char *name, int value);
    XmlBuffer &attrNumber(const char *name, double value);
    XmlBuffer &integer(qint64 v);
    XmlBuffer &number(double v);

    const QByteArray &data() const { return m_data; }
    QByteArray &bytes() { return m_data; }
    QByteArray take() { return std::move(m_data); }

    // Shortest text that reads back as the same double ("0.1", "1E+20" style avoided).
    static void appendNumber(QByteArray &out, double v);

private:
    QByteArray m_data;
};

} // namespace ruvo::office
