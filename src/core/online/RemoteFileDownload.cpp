#include "core/online/RemoteFileDownload.h"

#include "core/common/FileReplace.h"
#include "core/common/SafePath.h"
#include "core/data/CashEncryption.h"
#include "core/data/SqliteDatabase.h"
#include "core/online/RemoteFileKinds.h"
#include "office/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ruvo::RemoteFileDownload {

namespace {

const QByteArray kSqliteHeader("SQLite format 3\0", 16);

} // namespace

QString safeFileName(const QString &serverName)
{
    QString name = serverName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return safePathComponent(name.section(QLatin1Char('/'), -1));
}

bool isInside(const QString &folder, const QString &path)
{
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    const QString target = QDir::cleanPath(QDir(folder).absoluteFilePath(path));
    return target.startsWith(base + QLatin1Char('/'));
}

Expected<QString> proposedPath(const QString &folder, const QString &address, const QString &serverName)
{
    const QString name = safeFileName(serverName);
    if (name.isEmpty())
        return Outcome::refused(QStringLiteral("Имя файла «%1» на сервере не годится для сохранения").arg(serverName));
    const QString level = safePathComponent(remoteKeyText(address));
    QString path = QDir(folder).absolutePath();
    if (!level.isEmpty())
        path += QLatin1Char('/') + level;
    path += QLatin1Char('/') + name;
    if (!isInside(folder, path))
        return Outcome::refused(QStringLiteral("Имя файла «%1» на сервере не годится для сохранения").arg(serverName));
    return path;
}

QString pictureFolder(const QString &folder, const QString &address)
{
    const QString level = safePathComponent(remoteKeyText(address));
    const QString base = QDir(folder).absolutePath();
    return level.isEmpty() ? base : base + QLatin1Char('/') + level + QStringLiteral("/Picture");
}

Outcome writeFile(const QString &path, const QByteArray &content)
{
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        return Outcome::failed(QStringLiteral("Ошибка"), QStringLiteral("cannot create %1").arg(dir));
    QString cause;
    if (!tryWriteFileAtomically(path, content, &cause))
        return Outcome::failed(QStringLiteral("Ошибка"), cause);
    return Outcome::ok();
}

Outcome replaceDatabase(const QString &path, const QByteArray &content, const QString &cashPassword)
{
    try {
        produceFileAtomically(path, [&](const QString &temporary) {
            QFile f(temporary);
            if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size() || !f.flush())
                throw Error(ErrorCode::File, QStringLiteral("Не удалось записать %1").arg(temporary));
            f.close();
            bool database = content.startsWith(kSqliteHeader);
            if (!database && !cashPassword.isEmpty() && content.size() >= 1024) {
                // An encrypted cash database has no header to look at: it
                // counts only when it opens with the password.
                CashEncryption encryption(cashPassword);
                encryption.setFile(temporary);
                try {
                    database = encryption.check() == CashEncryption::kAes256;
                } catch (const Error &e) {
                    qInfo().noquote() << "downloaded database does not open:" << e.message();
                }
            }
            if (!database)
                throw Error(ErrorCode::File,
                            QStringLiteral("Полученный файл %1 не является базой данных").arg(QFileInfo(path).fileName()));
            if (QFile::exists(path))
                copyFileAtomically(path, path + QStringLiteral(".bak"));
        });
    } catch (const Error &e) {
        return Outcome::failed(QStringLiteral("Ошибка"), e.message());
    }
    return Outcome::ok();
}

void upgradePeopleDatabase(SqliteDatabase &people)
{
    const std::pair<const char *, const char *> columns[] = {
        {"customer", "address"}, {"customer", "fax"},       {"customer", "okpo"},        {"customer", "function"},
        {"customer", "numroom"}, {"Object", "namebuild"}, {"Object", "addressbuild"}};
    QStringList statements;
    for (const auto &[table, column] : columns) {
        const QString t = QString::fromLatin1(table);
        if (!people.tableExists(t))
            continue;
        QStringList have;
        for (const QString &c : people.columnNames(t))
            have << c.toLower();
        if (!have.contains(QString::fromLatin1(column).toLower()))
            statements << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT;").arg(t, QString::fromLatin1(column));
    }
    if (!statements.isEmpty())
        runBatch(people, statements, true);
}

} // namespace ruvo::RemoteFileDownload
