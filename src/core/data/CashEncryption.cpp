/*
 * Converts the cash database between plain and encrypted form with SQLCipher's export. check finds
 * the current form by opening the file plain and then with the password. convert and
 * writeEncryptedCopy hand exportDatabase a temporary file from produceFileAtomically, which takes
 * its place only when the export and its check succeed. The file and password are set before any
 * call; an empty password is refused for encryption and skips the keyed attempt in check.
 */
#include "core/data/CashEncryption.h"

#include "core/common/FileReplace.h"
#include "core/common/SqlText.h"
#include "core/data/SqliteDatabase.h"
#include "core/data/SqliteWriteFaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace ruvo {

const QString CashEncryption::kAes256 = QStringLiteral("aes-256");
const QString CashEncryption::kNotEncrypted = QStringLiteral("not encrypted");

namespace {

// Sorted by name so that two files' lists compare equal when they hold the same tables.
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

// Double quotes in the name are doubled for the quoted identifier. The count comes back as text
// and is compared as text.
QString rowCount(SqliteDatabase &db, const QString &table)
{
    QString t = table;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return db.scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(t));
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Both name one existing file (through links, or as two names of one file).
bool sameFile(const QString &a, const QString &b)
{
    // False when either path cannot be stat-ed, so a target that does not yet exist is never taken
    // for the same file.
    struct stat sa
    {
    };
    struct stat sb
    {
    };
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0
        && ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev
        && sa.st_ino == sb.st_ino;
}

// Writes the database `source` (read with `sourceKey`) into the empty file
// `temporary` in the form `targetKey` gives (plain when empty), then checks
// that the new file opens in that form and holds every table with all its
// rows. `target` is the file the temporary one becomes, for the messages.
void exportDatabase(const QString &source, const QString &sourceKey, const QString &temporary,
                    const QString &targetKey, const QString &target)
{
    QStringList names;
    QStringList counts;
    {
        SqliteDatabase src;
        // Drops any write failure recorded earlier, so the one taken in the catch below belongs to
        // this export.
        takeWriteFailure();
        try {
            src.open(source, LockingMode::DriverDefault, sourceKey, true, true);
            names = tables(src);
            // Row counts are read from the source before the export, for the completeness check
            // after it.
            for (const QString &t : names)
                counts << rowCount(src, t);
            src.exec(QStringLiteral("ATTACH DATABASE %1 AS converted KEY %2")
                         .arg(quoted(temporary), quoted(targetKey)));
            // Cipher settings go on the attached database only when it is to be encrypted; a plain
            // target gets none.
            if (!targetKey.isEmpty()) {
                for (const QString &setting : cipherSettingStatements(QStringLiteral("converted")))
                    src.query(setting);
            }
            // Nobody else reads the temporary file, and a journal beside it
            // would be one more file to remove after a failure.
            src.query(QStringLiteral("PRAGMA converted.journal_mode = OFF"));
            // Copies the whole schema and data of the main database into the attached one.
            src.query(QStringLiteral("SELECT sqlcipher_export('converted')"));
            src.exec(QStringLiteral("DETACH DATABASE converted"));
        } catch (const Error &e) {
            // A disk write failure becomes a File error naming the target and its cause; any other
            // failure is rethrown as it came.
            int error = takeWriteFailure();
            if (!error)
                error = src.lastFailure().writeError;
            if (error)
                throw Error(ErrorCode::File,
                            QStringLiteral("Не удалось записать файл «%1»: %2")
                                .arg(native(target), fileErrorCause(error)),
                            e.message());
            throw;
        }
    }
    // The source connection is closed by now. The temporary file is reopened with the target key
    // to prove it reads in the new form, and every table's row count must match the source's.
    SqliteDatabase check;
    check.open(temporary, LockingMode::DriverDefault, targetKey, true);
    bool complete = tables(check) == names;
    for (int i = 0; complete && i < names.size(); ++i)
        complete = rowCount(check, names.at(i)) == counts.at(i);
    if (!complete)
        throw Error(
            ErrorCode::Storage,
            QStringLiteral("Копия базы данных %1 неполна").arg(QFileInfo(source).fileName()));
}

} // namespace

CashEncryption::CashEncryption(const QString &password) : m_password(password) { }

QString CashEncryption::check() const
{
    // A missing or zero-length file is not opened at all.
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
    // With no password there is no second try, and the file is reported as damaged or under
    // another password.
    if (!m_password.isEmpty()) {
        try {
            db.open(m_file, LockingMode::DriverDefault, m_password, true);
            return kAes256;
        } catch (const Error &e) {
            reasons << e.message();
        }
    }
    throw Error(
        ErrorCode::Storage,
        QStringLiteral("Файл %1 повреждён или зашифрован другим паролем").arg(native(m_file)),
        reasons.join(QStringLiteral("; ")));
}

void CashEncryption::removePassword()
{
    // check throws for a file that opens neither way, so nothing is converted then.
    if (check() == kAes256)
        convert(false);
}

void CashEncryption::encrypt()
{
    if (m_password.isEmpty())
        throw Error(ErrorCode::Storage, QStringLiteral("Не задан пароль шифрования базы данных"));
    // check also answers not encrypted for a missing file, hence the separate existence test.
    if (check() == kNotEncrypted && QFileInfo::exists(m_file))
        convert(true);
}

void CashEncryption::convert(bool toEncrypted)
{
    // Decrypting reads with the password and writes with none; encrypting does the reverse.
    const QString from = toEncrypted ? QString() : m_password;
    const QString to = toEncrypted ? m_password : QString();
    produceFileAtomically(m_file, [&](const QString &temporary) {
        exportDatabase(m_file, from, temporary, to, m_file);
    });
}

void CashEncryption::writeEncryptedCopy(const QString &target) const
{
    if (m_password.isEmpty())
        throw Error(ErrorCode::Storage, QStringLiteral("Не задан пароль шифрования базы данных"));
    if (!QFileInfo::exists(m_file))
        throw Error(ErrorCode::Storage, QStringLiteral("Файл не найден: %1").arg(native(m_file)));
    // Compares the place the write would land, as writeTargetOf gives it, so a link or second name
    // for the cash book is refused too.
    if (sameFile(writeTargetOf(target), m_file))
        throw Error(ErrorCode::File,
                    QStringLiteral("Копию нельзя записать поверх самой кассовой книги «%1»")
                        .arg(native(m_file)));
    // The source key follows the file's present form. The copy is always written with the
    // password.
    const QString from = check() == kAes256 ? m_password : QString();
    produceFileAtomically(target, [&](const QString &temporary) {
        exportDatabase(m_file, from, temporary, m_password, target);
    });
}

QString CashEncryption::datedCopyName(const QDate &date)
{
    // Day, month and four-digit year, separated by dots.
    return QStringLiteral("cashbase_") + date.toString(QStringLiteral("dd.MM.yyyy"))
        + QStringLiteral(".db");
}

} // namespace ruvo
