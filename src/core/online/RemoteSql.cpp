/*
 * Guards text bound for the server's per-user MySQL tables. remoteUserTable turns a user
 * identifier into a backticked table name only after checking every character. checkTinytext
 * measures a value in UTF-8 bytes against the tinytext limit. checkRemoteCharset asks
 * information_schema whether any text column of a table is not utf8mb4. Each returns a refused
 * Outcome with a Russian message rather than altering its input; only a failed schema query
 * throws.
 */
#include "core/online/RemoteSql.h"

#include "office/Error.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace ruvo {

Expected<QString> remoteUserTable(const QString &userId)
{
    // Trimming comes before the checks, so surrounding spaces are dropped, not refused: " ab-c "
    // becomes `ab_c`.
    QString name = userId.trimmed();
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    bool valid = !name.isEmpty() && name.size() <= 64;
    for (const QChar c : name)
        valid = valid
            && ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
                || c == u'_');
    if (!valid)
        return Outcome::refused(
            QStringLiteral(
                "Идентификатор пользователя «%1» не годится для имени таблицы на сервере: "
                "допустимы латинские буквы, цифры, «_» и «-», не более 64 знаков")
                .arg(userId));
    return QLatin1Char('`') + name + QLatin1Char('`');
}

Outcome checkTinytext(const QString &text, const QString &columnCaption)
{
    // Counted in UTF-8 bytes, not characters: 128 Cyrillic letters make 256 bytes and are refused
    // although they are fewer than 255 characters.
    const qsizetype bytes = text.toUtf8().size();
    if (bytes <= kTinytextBytes)
        return Outcome::ok();
    return Outcome::refused(
        QStringLiteral("Поле «%1» длиннее, чем хранит сервер (%2 байт из %3): «%4…»")
            .arg(columnCaption)
            .arg(bytes)
            .arg(kTinytextBytes)
            .arg(text.left(40)));
}

Outcome checkRemoteCharset(const QSqlDatabase &db, const QString &bareTable)
{
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("SELECT COLUMN_NAME, CHARACTER_SET_NAME FROM information_schema.COLUMNS "
                       "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? "
                       "AND CHARACTER_SET_NAME IS NOT NULL AND CHARACTER_SET_NAME <> 'utf8mb4' "
                       "ORDER BY ORDINAL_POSITION"));
    q.addBindValue(bareTable);
    if (!q.exec())
        throw Error(ErrorCode::Storage,
                    QStringLiteral("Сервер не сообщил кодировку таблицы %1").arg(bareTable),
                    q.lastError().text());
    // Only the first offending column, in table order, is named in the message.
    if (!q.next())
        return Outcome::ok();
    return Outcome::refused(QStringLiteral("Таблица %1 на сервере хранит текст в кодировке %2 "
                                           "(столбец %3), русские буквы в ней не сохранятся.")
                                .arg(bareTable, q.value(1).toString(), q.value(0).toString()));
}

} // namespace ruvo
