/*
 * Turns names and keys sent by the server into paths under a chosen folder, and writes downloaded
 * content there. A name is cut to its last part and made safe. A long name is shortened while its
 * extension is kept. The address level comes from remoteKeyText and safePathComponent, and the
 * built path is checked with isInside. writeFile and replaceDatabase both write through atomic
 * helpers. replaceDatabase also checks the temporary copy as a database of the given kind, and
 * keeps a dated backup only after that check passes. upgradePeopleDatabase adds any missing
 * customer and object columns to an older people database.
 */
#include "core/online/RemoteFileDownload.h"

#include "core/common/FileReplace.h"
#include "core/common/SafePath.h"
#include "core/data/SqliteDatabase.h"
#include "core/online/RemoteFileKinds.h"
#include "office/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <climits>
#include <optional>

namespace ruvo::RemoteFileDownload {

namespace {

// The cap counts UTF-16 code units of the whole name, extension included.
constexpr int kFileNameLength = 120;

// Cut to `length` without parting a surrogate pair, then without the dots and
// blanks a name may not end with.
QString cutStem(QString stem, int length)
{
    // Truncating can leave a high surrogate whose low half was cut off, so that lone half is
    // dropped as well.
    if (stem.size() > length) {
        stem.truncate(length);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    // Trailing dots and blanks are stripped after the cut, because the cut can expose them; a stem
    // of only dots and blanks ends up empty.
    while (!stem.isEmpty() && (stem.endsWith(QLatin1Char('.')) || stem.endsWith(QLatin1Char(' '))))
        stem.chop(1);
    return stem;
}

} // namespace

QString safeFileName(const QString &serverName)
{
    QString name = serverName;
    // Backslashes become slashes, so "a\b\c.txt" and "a/b/c.txt" both leave "c.txt" as the last
    // section.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // No length cap is passed here; the shortening below decides the length so that the extension
    // can survive it.
    const QString safe = safePathComponent(name.section(QLatin1Char('/'), -1), INT_MAX);
    if (safe.size() <= kFileNameLength)
        return safe;
    // The extension tells the kind of file and the program that opens it:
    // the stem is shortened, not the extension.
    const qsizetype dot = safe.lastIndexOf(QLatin1Char('.'));
    // The extension length counts its dot: "report.xlsx" has its dot at 6 and size 11, giving 5. A
    // leading dot, as in ".profile", gives 0.
    const qsizetype extension = dot > 0 ? safe.size() - dot : 0;
    // A dot with nothing after it (length 1), more than 15 characters after the dot, or a blank in
    // that tail means no real extension, so the whole name is cut as one stem.
    if (extension < 2 || extension > 16 || safe.mid(dot).contains(QLatin1Char(' ')))
        return cutStem(safe, kFileNameLength);
    // With ".xlsx" the stem gets 120 - 5 = 115 units. A stem cut to nothing gives an empty name,
    // which proposedPath refuses.
    const QString stem = cutStem(safe.left(dot), kFileNameLength - int(extension));
    return stem.isEmpty() ? QString() : stem + safe.mid(dot);
}

bool isInside(const QString &folder, const QString &path)
{
    // Both sides are made absolute and cleaned, so ".." segments are resolved before the prefix is
    // compared.
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    const QString target = QDir::cleanPath(QDir(folder).absoluteFilePath(path));
    // Appending "/" to the base keeps the folder itself and a sibling such as "/d/x2" from
    // matching "/d/x". So "../x2/f" under "/d/x" is outside.
    return target.startsWith(base + QLatin1Char('/'));
}

Expected<QString> proposedPath(const QString &folder, const QString &address,
                               const QString &serverName)
{
    const QString name = safeFileName(serverName);
    if (name.isEmpty())
        return Outcome::refused(
            QStringLiteral("Имя файла «%1» на сервере не годится для сохранения").arg(serverName));
    // An empty address gives no level, and the file goes straight into the folder.
    const QString level = safePathComponent(remoteKeyText(address));
    QString path = QDir(folder).absolutePath();
    if (!level.isEmpty())
        path += QLatin1Char('/') + level;
    path += QLatin1Char('/') + name;
    // The built path is checked again as a whole, with the same message as an unusable name.
    if (!isInside(folder, path))
        return Outcome::refused(
            QStringLiteral("Имя файла «%1» на сервере не годится для сохранения").arg(serverName));
    return path;
}

QString pictureFolder(const QString &folder, const QString &address)
{
    const QString level = safePathComponent(remoteKeyText(address));
    const QString base = QDir(folder).absolutePath();
    // "Picture" is added only under an address level; with no address, the folder itself is
    // returned.
    return level.isEmpty() ? base : base + QLatin1Char('/') + level + QStringLiteral("/Picture");
}

Outcome writeFile(const QString &path, const QByteArray &content)
{
    const QString dir = QFileInfo(path).absolutePath();
    // mkpath makes every missing parent, and it also succeeds when the folder already exists.
    if (!QDir().mkpath(dir))
        return Outcome::failed(QStringLiteral("Ошибка"),
                               QStringLiteral("cannot create %1").arg(dir));
    QString cause;
    if (!tryWriteFileAtomically(path, content, &cause))
        return Outcome::failed(QStringLiteral("Ошибка"), cause);
    return Outcome::ok();
}

QString datedBackupPath(const QString &path, const QDateTime &time)
{
    // The time has one-second resolution, so two backups taken in the same second are told apart
    // by the numbered suffix.
    const QString stem
        = path + QLatin1Char('.') + time.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
    QString candidate = stem + QStringLiteral(".bak");
    // A dangling symlink reports as not existing but still holds the name, so it is skipped too.
    // ".bak" taken leads to "-2.bak", then "-3.bak".
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = stem + QStringLiteral("-%1.bak").arg(n);
    return candidate;
}

Outcome replaceDatabase(const QString &path, const QByteArray &content, DatabaseFileKind kind,
                        const QString &cashPassword)
{
    const QString name = QFileInfo(path).fileName();
    // This holds the checker's own refusal, so that the catch returns it rather than a generic
    // failure.
    std::optional<Outcome> refusal;
    try {
        produceFileAtomically(path, [&](const QString &temporary) {
            QFile f(temporary);
            // The flush is checked as well, so a write that fails only on flushing is caught
            // before the check runs.
            if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size() || !f.flush())
                throw Error(ErrorCode::File,
                            QStringLiteral("Не удалось записать файл %1").arg(temporary),
                            f.errorString());
            // The file is closed before checking, so the checker reads the full content.
            f.close();
            const Expected<bool> checked = checkDatabaseFile(temporary, kind, cashPassword, name);
            if (!checked) {
                refusal = checked.outcome();
                throw Error(ErrorCode::File, checked.outcome().message(),
                            checked.outcome().details());
            }
            // The backup is taken only after the new content has passed the check, so a refused
            // download leaves no backup behind.
            if (QFileInfo::exists(path))
                copyFileAtomically(path, datedBackupPath(path, QDateTime::currentDateTime()));
        });
    } catch (const Error &e) {
        if (refusal)
            return *refusal;
        return Outcome::failed(e.message(), e.details());
    }
    return Outcome::ok();
}

void upgradePeopleDatabase(SqliteDatabase &people)
{
    // Each pair is a table and a column of this version; missing ones are added as TEXT.
    const std::pair<const char *, const char *> columns[]
        = {{"customer", "address"},   {"customer", "fax"},     {"customer", "okpo"},
           {"customer", "function"},  {"customer", "numroom"}, {"Object", "namebuild"},
           {"Object", "addressbuild"}};
    QStringList statements;
    for (const auto &[table, column] : columns) {
        const QString t = QString::fromLatin1(table);
        // A table that is absent is skipped, not created.
        if (!people.tableExists(t))
            continue;
        QStringList have;
        // Names are compared lower-cased because SQLite column names ignore case.
        for (const QString &c : people.columnNames(t))
            have << c.toLower();
        if (!have.contains(QString::fromLatin1(column).toLower()))
            statements << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT;")
                              .arg(t, QString::fromLatin1(column));
    }
    if (!statements.isEmpty())
        runBatch(people, statements, true);
}

} // namespace ruvo::RemoteFileDownload
