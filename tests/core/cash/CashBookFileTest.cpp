/*
 * Tests the CashBookFile operations on the cash book held by a Databases: opening another file as
 * the main book, saving an encrypted copy, telling whether a file needs its own key, and clearing
 * entries. The fixture builds a working folder, one Databases with a fixed password and a settings
 * store; otherBook makes further books through a second Databases on the same paths. A refused
 * open must leave both the cashbookFile setting, read with "none" as its fallback, and the live
 * book's file unchanged. A successful open changes both.
 */
#include "core/cash/CashBookFile.h"
#include "RequiredTools.h"
#include "core/TestSupport.h"
#include "core/cash/CashBook.h"
#include "core/data/CashEncryption.h"
#include "core/data/DatabaseSchema.h"
#include "core/data/Databases.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"

#include <QFile>

using namespace ruvo;

namespace {

// The password given to every Databases and CashEncryption here, except where a test names another
// key.
const QString kPassword = QStringLiteral("6b1e0c52-7a3d-4f8e-b2c9-0d4a5e6f7a81");

class CashBookFileFixture : public ::testing::Test
{
protected:
    // m_paths is built from m_dir, and m_module from m_paths; the member declaration order below
    // makes this valid.
    CashBookFileFixture() : m_paths(m_dir.path()), m_module(m_paths, kPassword)
    {
        m_paths.ensureFolders();
        // Made after ensureFolders, so the folder of the store exists.
        m_ini = std::make_unique<IniFile>(m_paths.iniFile());
    }

    // A second cash book with one entry, encrypted when asked.
    QString otherBook(const QString &name, bool encrypted)
    {
        const QString path = m_dir.file(name);
        // A separate Databases, so the fixture's own book stays untouched.
        Databases other(m_paths, kPassword);
        other.setCashbookFile(path);
        CashEntry e;
        e.date = QStringLiteral("01.02.2024");
        e.customer = QStringLiteral("Иванов");
        e.amount(CashAmount::Income) = QStringLiteral("777");
        CashBook(other.cashBook().db()).store(e);
        // The book is closed before encrypt runs on its file.
        other.cashBook().close();
        if (encrypted)
            other.cashEncryption().encrypt();
        return path;
    }

    // "none" marks that no setting is stored, since no test writes that text.
    QString setting() { return settings::cashbookFile.readOr(*m_ini, QStringLiteral("none")); }

    test::TempFolder m_dir;
    WorkPaths m_paths;
    Databases m_module;
    std::unique_ptr<IniFile> m_ini;
};

TEST_F(CashBookFileFixture, AFileThatIsNoCashBookIsRefusedAndTheSettingStays)
{
    m_module.cashBook().open();
    const QString live = m_module.cashBook().file();

    // The candidates that must be refused are plain text, a SQLite file without the cash tables, a
    // book under another key, an estimate file and a path that does not exist.
    const QString text = m_dir.file(QStringLiteral("cashbase_notes.db"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database at all, just some words to fill a page of text");
    f.close();
    const QString foreign = m_dir.file(QStringLiteral("cashbase_other.db"));
    {
        SqliteDatabase db;
        db.open(foreign);
        db.exec(QStringLiteral("CREATE TABLE notes (x TEXT)"));
    }
    const QString wrongKey = otherBook(QStringLiteral("cashbase_wrong.db"), false);
    {
        // Encrypted with a key other than kPassword, so this installation cannot read it.
        CashEncryption crypt(QStringLiteral("другой пароль"));
        crypt.setFile(wrongKey);
        crypt.encrypt();
    }
    // An estimate file holds a table "cash" of its own, of other columns.
    const QString estimate = m_dir.file(QStringLiteral("смета.sim"));
    {
        SqliteDatabase db;
        db.open(estimate);
        // The estimate schema brings its own table named cash.
        for (const QString &statement : DatabaseSchema::estimate())
            db.exec(statement);
    }
    for (const QString &path :
         {text, foreign, wrongKey, estimate, m_dir.file(QStringLiteral("none.db"))}) {
        // Each refusal must carry a message and change neither the setting nor the live book's
        // file.
        const Outcome o = CashBookFile::openAsMain(m_module, *m_ini, path);
        EXPECT_TRUE(o.isFailed()) << path.toStdString();
        EXPECT_FALSE(o.message().isEmpty());
        EXPECT_EQ(setting(), QStringLiteral("none"));
        EXPECT_EQ(m_module.cashBook().file(), live);
    }
}

TEST_F(CashBookFileFixture, AnEncryptedBookOpensDecryptedAndBecomesTheMainOne)
{
    // Encrypted with kPassword, so this installation can read it.
    const QString path = otherBook(QStringLiteral("cashbase_02.db"), true);
    const Outcome o = CashBookFile::openAsMain(m_module, *m_ini, path);
    ASSERT_TRUE(o.succeeded()) << o.message().toStdString() << o.details().toStdString();
    EXPECT_EQ(setting(), path);
    EXPECT_EQ(m_module.cashBook().file(), path);
    EXPECT_EQ(m_module.cashBook().db().scalar(QStringLiteral("SELECT incoming FROM cash")),
              QStringLiteral("777"));
    m_module.cashBook().close();
    // After the open, the book's file is left decrypted on disk.
    EXPECT_EQ(m_module.cashEncryption().check(), CashEncryption::kNotEncrypted);
}

TEST_F(CashBookFileFixture, ASavedCopyIsEncryptedAndTheLiveBookIsNot)
{
    const QString path = otherBook(QStringLiteral("cashbase.db"), true);
    ASSERT_TRUE(CashBookFile::openAsMain(m_module, *m_ini, path).succeeded());
    // The copy's name comes from datedCopyName for the given date.
    const QString copy = m_dir.file(CashEncryption::datedCopyName(QDate(2024, 3, 1)));
    const Outcome o = CashBookFile::saveCopy(m_module, copy);
    ASSERT_TRUE(o.succeeded()) << o.message().toStdString();
    // Open again: the readers of the book hold this connection, not a new one.
    EXPECT_TRUE(m_module.cashBook().isOpen());

    CashEncryption live(kPassword);
    live.setFile(path);
    // The live file stays decrypted, while the copy is encrypted with kPassword.
    EXPECT_EQ(live.check(), CashEncryption::kNotEncrypted);
    CashEncryption saved(kPassword);
    saved.setFile(copy);
    EXPECT_EQ(saved.check(), CashEncryption::kAes256);
    // The book is usable at once after the copy.
    EXPECT_EQ(m_module.cashBook().db().scalar(QStringLiteral("SELECT count(*) FROM cash")),
              QStringLiteral("1"));

    // The copy opens as the main book again.
    ASSERT_TRUE(CashBookFile::openAsMain(m_module, *m_ini, copy).succeeded());
    EXPECT_EQ(m_module.cashBook().db().scalar(QStringLiteral("SELECT incoming FROM cash")),
              QStringLiteral("777"));
}

TEST_F(CashBookFileFixture, TheLiveBookIsNoTargetOfItsCopy)
{
    m_module.cashBook().open();
    CashEntry e;
    e.date = QStringLiteral("01.02.2024");
    CashBook(m_module.cashBook().db()).store(e);
    // The target is the live book's own file: the copy is refused, and the book stays open,
    // decrypted and holding its one entry.
    const Outcome o = CashBookFile::saveCopy(m_module, m_module.cashBook().file());
    EXPECT_TRUE(o.isFailed());
    EXPECT_TRUE(m_module.cashBook().isOpen());
    EXPECT_EQ(m_module.cashEncryption().check(), CashEncryption::kNotEncrypted);
    EXPECT_EQ(m_module.cashBook().db().scalar(QStringLiteral("SELECT count(*) FROM cash")),
              QStringLiteral("1"));
}

TEST_F(CashBookFileFixture, TheCommandLineToolReadsTheSavedCopy)
{
    // Needs the sqlcipher command-line tool.
    RUVO_REQUIRE_TOOL(test::Tool::Sqlcipher);
    m_module.cashBook().open();
    const QString copy = m_dir.file(QStringLiteral("cashbase_01.03.2024.db"));
    CashEntry e;
    e.date = QStringLiteral("01.02.2024");
    e.amount(CashAmount::Income) = QStringLiteral("321");
    CashBook(m_module.cashBook().db()).store(e);
    ASSERT_TRUE(CashBookFile::saveCopy(m_module, copy).succeeded());
    QString out, err;
    ASSERT_TRUE(test::runSqlcipher(
        copy, QStringLiteral("PRAGMA key = '%1';\nSELECT incoming FROM cash;\n").arg(kPassword),
        &out, &err));
    EXPECT_TRUE(out.endsWith(QStringLiteral("321"))) << out.toStdString() << err.toStdString();
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    // A missing file yields a marker, so comparisons of bytes still work.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST_F(CashBookFileFixture, OnlyAFileThisInstallationCannotReadNeedsItsOwnKey)
{
    const QString garbage = m_dir.file(QStringLiteral("cashbase_garbage.db"));
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    const QString other = otherBook(QStringLiteral("cashbase_other.db"), false);
    {
        CashEncryption crypt(QStringLiteral("ключ другой установки"));
        crypt.setFile(other);
        crypt.encrypt();
    }
    // Plain books and books under kPassword need no key of their own; a book under another key and
    // unreadable bytes do; a missing file does not.
    const struct
    {
        QString path;
        bool needed;
    } cases[] = {
        {otherBook(QStringLiteral("cashbase_plain.db"), false), false},
        {otherBook(QStringLiteral("cashbase_own.db"), true), false},
        {other, true},
        {garbage, true},
        {m_dir.file(QStringLiteral("cashbase_none.db")), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CashBookFile::needsItsOwnKey(c.path, kPassword), c.needed)
            << c.path.toStdString();
}

TEST_F(CashBookFileFixture, ACopyWithAnotherKeyOpensWithThatKeyOnly)
{
    const QString oldKey = QStringLiteral("ключ другой установки");
    const QString path = otherBook(QStringLiteral("cashbase_01.02.2025.db"), false);
    {
        CashEncryption crypt(oldKey);
        crypt.setFile(path);
        crypt.encrypt();
    }
    m_module.cashBook().open();
    const QString live = m_module.cashBook().file();
    const QByteArray before = bytesOf(path);
    // Both a wrong key and this installation's own key must fail, leaving the file's bytes, the
    // setting and the live book unchanged.
    for (const QString &wrong : {QStringLiteral("не тот"), kPassword}) {
        const Outcome o = CashBookFile::openAsMain(m_module, *m_ini, path, wrong);
        EXPECT_TRUE(o.isFailed()) << wrong.toStdString();
        EXPECT_EQ(bytesOf(path), before);
        EXPECT_EQ(setting(), QStringLiteral("none"));
        EXPECT_EQ(m_module.cashBook().file(), live);
    }
    // Only the key the file was encrypted with opens it.
    const Outcome o = CashBookFile::openAsMain(m_module, *m_ini, path, oldKey);
    ASSERT_TRUE(o.succeeded()) << o.message().toStdString() << o.details().toStdString();
    EXPECT_EQ(setting(), path);
    EXPECT_EQ(m_module.cashBook().db().scalar(QStringLiteral("SELECT incoming FROM cash")),
              QStringLiteral("777"));
    // Kept decrypted like every live book; its copies take this installation's key.
    m_module.cashBook().close();
    EXPECT_EQ(m_module.cashEncryption().check(), CashEncryption::kNotEncrypted);
}

TEST_F(CashBookFileFixture, ClearingKeepsReceiptsAndParties)
{
    SqliteDatabase &db = m_module.cashBook().db();
    CashEntry e;
    e.date = QStringLiteral("01.02.2024");
    // One entry with receipts attached, a checks row holding its receiptKey, and one customer.
    CashBook book(db);
    book.store(e);
    book.attachReceipts(e);
    db.exec(QStringLiteral("INSERT INTO checks (name, val) VALUES ('x', ?)"), {e.receiptKey});
    db.exec(QStringLiteral("INSERT INTO customer (fio) VALUES ('Иванов')"));
    CashBookFile::clearEntries(m_module);
    SqliteDatabase &again = m_module.cashBook().db();
    // Only the cash table is emptied; the checks row and the customer row remain.
    EXPECT_EQ(again.scalar(QStringLiteral("SELECT count(*) FROM cash")), QStringLiteral("0"));
    EXPECT_EQ(again.scalar(QStringLiteral("SELECT count(*) FROM checks")), QStringLiteral("1"));
    EXPECT_EQ(again.scalar(QStringLiteral("SELECT count(*) FROM customer")), QStringLiteral("1"));
}

} // namespace
