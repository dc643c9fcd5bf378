#pragma once

#include "core/data/SqliteDatabase.h"

#include <QString>

namespace ruvo {

// The settings store: sections, keys and typed values in an SQLite file.
// Opened by the constructor and closed by the destructor: every reader or
// writer keeps it open only for its own block, as the rest of the program
// expects (another window may write between two reads).
class IniFile
{
public:
    explicit IniFile(const QString &path);

    bool valueExists(const QString &section, const QString &key);
    QString readString(const QString &section, const QString &key, const QString &def);
    int readInteger(const QString &section, const QString &key, int def);
    bool readBool(const QString &section, const QString &key, bool def);
    double readFloat(const QString &section, const QString &key, double def);

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    void writeFloat(const QString &section, const QString &key, double value);
    void deleteKey(const QString &section, const QString &key);

    // Writes made while a Batch lives land in one transaction: one sync for
    // the lot instead of one per key. Without commit() they are rolled back.
    class Batch
    {
    public:
        explicit Batch(IniFile &ini) : m_transaction(ini.m_db) { }
        void commit() { m_transaction.commit(); }

    private:
        Transaction m_transaction;
    };

private:
    bool read(const QString &section, const QString &key, QString *value);
    void write(const QString &section, const QString &key, const QString &type,
               const QString &value);

    SqliteDatabase m_db;
};

} // namespace ruvo
