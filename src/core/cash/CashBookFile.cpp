/*
 * Decides which cash-database file becomes the live book, and handles its encrypted copies and its
 * clearing. validate probes a candidate file (encryption, table cash, then a column check through
 * checkDatabaseFile) and returns a refusal instead of throwing. openAsMain chains needsItsOwnKey,
 * validate and decryption with a user key, then swaps the file in Databases, going back to the
 * previous file on failure. The setting is written only after every step has succeeded.
 */
#include "core/cash/CashBookFile.h"

#include "core/cash/CashBook.h"
#include "core/data/CashEncryption.h"
#include "core/data/DatabaseFileCheck.h"
#include "core/data/Databases.h"
#include "core/settings/SettingsKeys.h"

#include <QDir>
#include <QFileInfo>

namespace ruvo {
namespace CashBookFile {

Outcome validate(const QString &path, const QString &password)
{
    const QString shown = QDir::toNativeSeparators(path);
    // A missing or zero-byte file is refused before any open, so no database file is created at
    // that path.
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
        return Outcome::refused(QStringLiteral("Файл %1 не является кассовой книгой").arg(shown));
    try {
        CashEncryption probe(password);
        probe.setFile(path);
        // The password is passed to open only when the probe reports the file as encrypted. A
        // plain file is opened without one.
        const bool encrypted = probe.check() == CashEncryption::kAes256;
        SqliteDatabase db;
        db.open(path, LockingMode::DriverDefault, encrypted ? password : QString(), true);
        if (!db.tableExists(QStringLiteral("cash")))
            return Outcome::refused(
                QStringLiteral("Файл %1 не является кассовой книгой").arg(shown));
    } catch (const Error &e) {
        // Any failure of the probe or the open becomes a refusal carrying the error's message and
        // details.
        return Outcome::refused(e.message(), e.details());
    }
    // An estimate file has a table "cash" of its own: the columns tell a
    // cash book, and a book cut short or damaged is not taken either.
    const Expected<bool> whole
        = checkDatabaseFile(path, DatabaseFileKind::CashBook, password, shown);
    if (!whole)
        return whole.outcome();
    return Outcome::ok();
}

bool needsItsOwnKey(const QString &path, const QString &password)
{
    // A missing or empty file returns false here; validate is the one that refuses it.
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
        return false;
    CashEncryption probe(password);
    probe.setFile(path);
    try {
        probe.check();
    } catch (const Error &) {
        // True only when the probe throws. A file it reads, plain or encrypted with `password`,
        // needs no other key.
        return true;
    }
    return false;
}

Outcome openAsMain(Databases &module, IniFile &ini, const QString &path, const QString &fileKey)
{
    const QString file = QFileInfo(path).absoluteFilePath();
    // A typed key that equals the installation's password skips this branch, because the file is
    // then checked with that password below.
    if (!fileKey.isEmpty() && fileKey != module.cashEncryption().password()) {
        if (needsItsOwnKey(file, fileKey))
            return Outcome::refused(QStringLiteral("Ключ не подходит к файлу %1. Файл не изменён.")
                                        .arg(QDir::toNativeSeparators(file)));
        const Outcome valid = validate(file, fileKey);
        if (!valid.succeeded())
            return valid;
        // The live book is kept decrypted; from now on its copies take this
        // installation's key.
        try {
            CashEncryption own(fileKey);
            own.setFile(file);
            // The file on disk is rewritten decrypted with the typed key before the second
            // validate. That check then passes with the installation's password, which a plain
            // file does not need.
            own.removePassword();
        } catch (const Error &e) {
            return Outcome::fromError(e);
        }
    }
    const Outcome valid = validate(file, module.cashEncryption().password());
    if (!valid.succeeded())
        return valid;
    const QString previous = module.cashBook().file();
    // Both connections are closed before the file changes, so neither keeps using the old file.
    module.cashBook().close();
    module.mobileCashBook().close();
    try {
        module.setCashbookFile(file);
        CashBook(module.cashBook().db()).upgrade();
    } catch (const Error &e) {
        module.cashBook().close();
        // On failure the previous file is put back, so the open book and the setting stay as they
        // were.
        module.setCashbookFile(previous);
        return Outcome::fromError(e);
    }
    settings::cashbookFile.write(ini, file);
    return Outcome::ok();
}

Outcome saveCopy(Databases &module, const QString &target)
{
    // Closed so that the copy reads a finished file.
    module.cashBook().close();
    Outcome result = Outcome::ok();
    try {
        // A failed copy is reported, but the book is still reopened below. If the copy also
        // failed, an error on reopening does not replace the copy's error.
        module.cashEncryption().writeEncryptedCopy(target);
    } catch (const Error &e) {
        result = Outcome::fromError(e);
    }
    // The book goes on taking entries: its readers hold this connection.
    try {
        module.cashBook().open();
    } catch (const Error &e) {
        if (result.succeeded())
            result = Outcome::fromError(e);
    }
    return result;
}

void clearEntries(Databases &module)
{
    SqliteDatabase &db = module.cashBook().db();
    // Only table cash is dropped. Close and open recreate it empty, and checks, storage, customer
    // and object are left untouched.
    db.exec(QStringLiteral("DROP TABLE cash;"));
    db.exec(QStringLiteral("VACUUM;"));
    // Reopening creates the empty table.
    module.cashBook().close();
    module.cashBook().open();
}

} // namespace CashBookFile
} // namespace ruvo
