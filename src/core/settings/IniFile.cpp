/*
 * Keeps typed settings as rows of a "settings" table keyed by section and key, in an SQLite file
 * the constructor opens. Every typed reader goes through read, which tells a missing key from a
 * stored one, then parses the text and falls back to the caller's default when the key is missing
 * or does not parse. Every typed writer goes through write with a one-letter type tag and the
 * value as text; write skips any row that would stay the same.
 */
#include "core/settings/IniFile.h"

#include <QLocale>

namespace ruvo {

IniFile::IniFile(const QString &path)
{
    // The table is created when missing, so a new file reads as holding no keys.
    m_db.open(path, LockingMode::Normal);
    m_db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS settings (section TEXT NOT NULL, key "
                             "TEXT NOT NULL, type TEXT, value TEXT, PRIMARY KEY (section, key))"));
}

bool IniFile::read(const QString &section, const QString &key, QString *value)
{
    const QueryResult r = m_db.query(
        QStringLiteral("SELECT value FROM settings WHERE section=? AND key=?"), {section, key});
    // A missing key leaves *value untouched and reports false.
    if (r.isEmpty())
        return false;
    *value = r.rows.first().first();
    // A null text is replaced by an empty one, so callers see the key as present with empty text.
    if (value->isNull())
        *value = QLatin1String("");
    return true;
}

void IniFile::write(const QString &section, const QString &key, const QString &type,
                    const QString &value)
{
    // A value already stored as it is costs no write: a start or close that
    // changed nothing must leave the file as it was.
    const QueryResult r
        = m_db.query(QStringLiteral("SELECT type, value FROM settings WHERE section=? AND key=?"),
                     {section, key});
    // Both the tag and the text must match; the same text under another tag is rewritten with the
    // new tag.
    if (!r.isEmpty()) {
        const QStringList &row = r.rows.first();
        if (row.at(0) == type && row.at(1) == value)
            return;
    }
    // The primary key (section, key) makes INSERT OR REPLACE overwrite the existing row instead of
    // adding a second one.
    m_db.exec(QStringLiteral("INSERT OR REPLACE INTO settings (section, key, type, value) "
                             "VALUES (?, ?, ?, ?)"),
              {section, key, type, value});
}

bool IniFile::valueExists(const QString &section, const QString &key)
{
    QString v;
    return read(section, key, &v);
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def)
{
    QString v;
    return read(section, key, &v) ? v : def;
}

int IniFile::readInteger(const QString &section, const QString &key, int def)
{
    QString v;
    if (!read(section, key, &v))
        return def;
    bool ok = false;
    // Trimmed, so " 12 " reads 12; "12.0" fails toInt and yields def.
    const int i = v.trimmed().toInt(&ok);
    return ok ? i : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def)
{
    QString v;
    if (!read(section, key, &v))
        return def;
    v = v.trimmed().toLower();
    // Compared after lowercasing, so "TRUE" counts; "-1" is accepted like the scheme flags.
    // Anything else, such as "yes", yields def.
    if (v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("-1"))
        return true;
    if (v == QLatin1String("0") || v == QLatin1String("false"))
        return false;
    return def;
}

double IniFile::readFloat(const QString &section, const QString &key, double def)
{
    QString v;
    if (!read(section, key, &v))
        return def;
    bool ok = false;
    // The C locale accepts only a decimal point: "0,7" fails here and yields def.
    const double d = QLocale::c().toDouble(v.trimmed(), &ok);
    return ok ? d : def;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    write(section, key, QStringLiteral("S"), value);
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    write(section, key, QStringLiteral("I"), QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    write(section, key, QStringLiteral("B"), value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeFloat(const QString &section, const QString &key, double value)
{
    // 17 significant digits in the C locale let readFloat get back the same double.
    write(section, key, QStringLiteral("F"), QLocale::c().toString(value, 'g', 17));
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    m_db.exec(QStringLiteral("DELETE FROM settings WHERE section=? AND key=?"), {section, key});
}

} // namespace ruvo
