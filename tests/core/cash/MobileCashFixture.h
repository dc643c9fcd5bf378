#pragma once

#include "core/TestSupport.h"
#include "core/data/DatabaseSchema.h"
#include "core/data/Databases.h"
#include "core/data/SqliteDatabase.h"

#include <QFile>

namespace ruvo::test {

inline const QString kMobilePassword = QStringLiteral("6b1e0c52-7a3d-4f8e-b2c9-0d4a5e6f7a81");

// A working folder with its cash and people databases, and a phone's cash
// book written where the exchange file lies (or anywhere else).
class MobileCashFixture : public ::testing::Test
{
protected:
    MobileCashFixture() : m_paths(m_dir.path()), m_module(m_paths, kMobilePassword)
    {
        m_paths.ensureFolders();
    }

    QString exchangeFile() { return m_module.mobileCashBook().file(); }

    // A phone's cash book at `path` (the exchange file unless given): the
    // exchange tables, then `statements`; encrypted with the identifier
    // when asked.
    void writePhoneBook(const QStringList &statements, bool encrypted = false, QString path = {})
    {
        if (path.isEmpty())
            path = exchangeFile();
        QFile::remove(path);
        {
            SqliteDatabase db;
            db.open(path);
            for (const QString &s : DatabaseSchema::mobileCashBook())
                db.exec(s);
            for (const QString &s : statements)
                db.exec(s);
        }
        if (encrypted) {
            CashEncryption e(kMobilePassword);
            e.setFile(path);
            e.encrypt();
        }
    }

    void run(LocalConnection &c, const QStringList &statements)
    {
        for (const QString &s : statements)
            c.db().exec(s);
    }

    QStringList column(LocalConnection &c, const QString &sql)
    {
        QStringList out;
        for (const QStringList &row : c.db().query(sql).rows)
            out << row.join(QLatin1Char('|'));
        return out;
    }

    // Every row of every table but the record of merged files, in key order.
    static QStringList snapshot(SqliteDatabase &db)
    {
        QStringList out;
        const QueryResult tables = db.query(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' "
            "AND name<>'MobileMerged' ORDER BY name"));
        for (const QStringList &t : tables.rows) {
            out << QStringLiteral("[") + t.first() + QStringLiteral("]");
            for (const QStringList &row :
                 db.query(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t.first()))
                     .rows)
                out << row.join(QLatin1Char('|'));
        }
        return out;
    }

    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TempFolder m_dir;
    WorkPaths m_paths;
    Databases m_module;
};

} // namespace ruvo::test
