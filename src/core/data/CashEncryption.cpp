#include "core/data/CashEncryption.h"

#include "core/common/FileReplace.h"
#include "core/common/SqlText.h"
#include "core/data/SqliteDatabase.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryFile>

namespace ruvo {

const QString CashEncryption::kAes256 = QStringLiteral("aes-256");
const QString CashEncryption::kNotEncrypted = QStringLiteral("not encrypted");

namespace {

bool renameOver(const QString &source, const QString &target)
{
    QString why;
    if (replaceKeepingMode(source, target, &why))
        return true;
    qWarning().noquote() << "cannot replace" << target << ":" << why;
    return false;
}

QStringList tables(SqliteDatabase &db)
{
    QStringList names;
    const QueryResult r = db.query(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' "
        "ORDER BY name"));
    for (const QStringList &row : r.rows)
        names << row.first();
    return names;
}

QString rowCount(SqliteDatabase &db, const QString &table)
{
    QString t = table;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return db.scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(t));
}

} // namespace

CashEncryption::CashEncryption(const QString &password)
    : replaceFile(renameOver), m_password(password)
{ }

QString CashEncryption::check() const
{
    if (!QFileInfo::exists(m_file) || QFileInfo(m_file).size() == 0)
        return kNotEncrypted;
    // A file that does not open plain may be encrypted: each failure is only
    // a reason, kept for the details of the error when neither way works.
    QStringList reasons;
    SqliteDatabase db;
    try {
        db.open(m_file, LockingMode::DriverDefault, QString(), true);
        return kNotEncrypted;
    } catch (const Error &e) {
        reasons << e.message();
    }
    if (!m_password.isEmpty()) {
        try {
            db.open(m_file, LockingMode::DriverDefault, m_password, true);
            return kAes256;
        } catch (const Error &e) {
            reasons << e.message();
        }
    }
    throw Error(ErrorCode::Storage,
                QStringLiteral("Файл %1 повреждён или зашифрован другим паролем")
                    .arg(QDir::toNativeSeparators(m_file)),
                reasons.join(QStringLiteral("; ")));
}

void CashEncryption::removePassword()
{
    if (check() == kAes256)
        convert(false);
}

void CashEncryption::encrypt()
{
    if (m_password.isEmpty())
        throw Error(ErrorCode::Storage, QStringLiteral("Не задан пароль шифрования базы данных"));
    if (check() == kNotEncrypted && QFileInfo::exists(m_file))
        convert(true);
}

void CashEncryption::convert(bool toEncrypted)
{
    const QFileInfo info(writeTargetOf(m_file));
    QString tempPath;
    {
        QTemporaryFile temp(info.absolutePath() + QLatin1Char('/') + info.fileName()
                            + QStringLiteral(".XXXXXX.tmp"));
        temp.setAutoRemove(false);
        if (!temp.open())
            throw Error(ErrorCode::Storage, QStringLiteral("Не удалось создать временный файл рядом с %1")
                              .arg(QDir::toNativeSeparators(m_file)));
        tempPath = temp.fileName();
    }
    // A failure anywhere below leaves no temporary file behind.
    auto cleanup = qScopeGuard([&] {
        if (!QFile::remove(tempPath))
            qWarning("Temporary file %s was not removed", qPrintable(tempPath));
    });
    QStringList names;
    QStringList counts;
    {
        SqliteDatabase src;
        src.open(m_file, LockingMode::DriverDefault, toEncrypted ? QString() : m_password, true);
        names = tables(src);
        for (const QString &t : names)
            counts << rowCount(src, t);
        src.exec(QStringLiteral("ATTACH DATABASE %1 AS converted KEY %2")
                     .arg(quoted(tempPath), quoted(toEncrypted ? m_password : QString())));
        src.query(QStringLiteral("SELECT sqlcipher_export('converted')"));
        src.exec(QStringLiteral("DETACH DATABASE converted"));
    }
    // The new file must open in its new form and hold every row.
    SqliteDatabase check;
    check.open(tempPath, LockingMode::DriverDefault, toEncrypted ? m_password : QString(), true);
    if (tables(check) != names)
        throw Error(ErrorCode::Storage,
                    QStringLiteral("Копия базы данных %1 неполна").arg(info.fileName()));
    for (int i = 0; i < names.size(); ++i) {
        if (rowCount(check, names.at(i)) != counts.at(i))
            throw Error(ErrorCode::Storage,
                        QStringLiteral("Копия базы данных %1 неполна").arg(info.fileName()));
    }
    check.close();
    if (!replaceFile(tempPath, m_file))
        throw Error(ErrorCode::Storage,
                    QStringLiteral("Не удалось заменить файл %1; он остался прежним")
                        .arg(QDir::toNativeSeparators(m_file)));
    cleanup.dismiss();
}

} // namespace ruvo
