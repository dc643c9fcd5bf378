/*
 * Checks two things about the file replacement code. First, `writeTargetOf` follows a chain of
 * symbolic links, relative or dangling, to the final path. Second, every entry in `writers` goes
 * through it the same way. For each writer, a new file gets the mode the umask allows, a rewrite
 * keeps the existing mode, saving through a link rewrites the file behind it and leaves the link
 * in place, and no temporary file is left in the folder.
 */
#include "core/common/FileReplace.h"
#include "core/TestSupport.h"
#include "core/data/CashEncryption.h"
#include "core/data/Databases.h"
#include "core/data/SqliteDatabase.h"
#include "core/estimate/EstimateFile.h"
#include "core/estimate/UndoJournal.h"
#include "office/Workbook.h"

#include <QFile>
#include <QFileInfo>
#include <functional>
#include <sys/stat.h>

using namespace ruvo;

namespace {

// Masks with 07777 so the setuid, setgid and sticky bits are compared along with the permissions.
// `stat` follows links, so a link path reports its target's mode. A failed `stat` records a test
// failure but still returns the zeroed mode.
mode_t modeOf(const QString &path)
{
    struct stat st
    {
    };
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

bool isLink(const QString &path)
{
    return QFileInfo(path).isSymLink();
}

// Sets the umask for one test and puts the old one back.
class UmaskScope
{
public:
    // `umask` returns the previous mask, which the destructor puts back so later tests see the
    // process's own mask.
    explicit UmaskScope(mode_t mask) : m_old(::umask(mask)) { }
    ~UmaskScope() { ::umask(m_old); }

private:
    mode_t m_old;
};

// Each program writer that goes through a temporary file and a rename.
struct Writer
{
    const char *what;
    // Writes (or rewrites) the file at `path` through the writer.
    std::function<void(const QString &path, const test::TempFolder &dir)> write;
};

// Each call builds a fresh work folder under `dir` and saves a new one-row estimate to `path`.
void writeEstimate(const QString &path, const test::TempFolder &dir)
{
    WorkPaths paths(dir.file(QStringLiteral("work")));
    QDir().mkpath(paths.root());
    paths.ensureFolders();
    Databases module(paths);
    UndoJournal journal(module.undoJournal());
    EstimateDocument doc;
    EstimateFile::createNew(module, &journal, doc, QDate(2026, 3, 5));
    EstimateRow row;
    // The counter makes each call write different text, so the check that the file behind the link
    // was rewritten sees changed bytes.
    static int version = 0;
    row.cell(colNameRabDoc) = QStringLiteral("Укладка плитки %1").arg(++version);
    doc.rows = {row};
    const Outcome r = EstimateFile::save(module, doc, path);
    ASSERT_TRUE(r.succeeded()) << r.message().toStdString();
}

void writeWorkbook(const QString &path, const test::TempFolder &)
{
    office::Workbook book;
    // Same counter as in `writeEstimate`: every save differs from the previous one.
    static int version = 0;
    book.addSheet(QStringLiteral("Смета"))
        ->setText(1, 1, QStringLiteral("Смета %1").arg(++version));
    book.save(path);
}

// The first call, on a missing or empty file, creates a plain SQLite database. The file is removed
// first so an empty leftover is not opened. Each later call toggles the encryption, encrypting a
// plain file and removing the password from an encrypted one, so every rewrite changes the bytes.
void writeCashBook(const QString &path, const test::TempFolder &)
{
    if (!QFileInfo::exists(path) || QFileInfo(path).size() == 0) {
        QFile::remove(path);
        SqliteDatabase db;
        db.open(path);
        db.exec(QStringLiteral("CREATE TABLE cash (_id INTEGER PRIMARY KEY, note TEXT)"));
        db.exec(QStringLiteral("INSERT INTO cash (note) VALUES ('Аванс')"));
        return;
    }
    CashEncryption crypt(QStringLiteral("пароль-кассы"));
    crypt.setFile(path);
    if (crypt.check() == CashEncryption::kNotEncrypted)
        crypt.encrypt();
    else
        crypt.removePassword();
}

const Writer writers[] = {
    {"estimate file", writeEstimate},
    {"workbook", writeWorkbook},
    {"cash book encryption", writeCashBook},
};

} // namespace

TEST(FileReplace, WriteTargetFollowsTheWholeChainOfLinks)
{
    test::TempFolder dir;
    QDir().mkpath(dir.file("real"));
    const QString real = dir.file("real/смета.sim");
    // The link is made before `real` exists, so `writeTargetOf` has to resolve a link whose target
    // is not there.
    ASSERT_TRUE(QFile::link(real, dir.file("absolute.sim"))); // dangling: the file comes later
    // The relative target is resolved against the link's folder, giving the chain relative.sim →
    // absolute.sim → real.
    ASSERT_TRUE(QFile::link(QStringLiteral("absolute.sim"), dir.file("relative.sim")));
    EXPECT_EQ(writeTargetOf(dir.file("relative.sim")), real);
    EXPECT_EQ(writeTargetOf(dir.file("absolute.sim")), real);
    EXPECT_EQ(writeTargetOf(real), real);
}

TEST(FileReplace, EveryWriterKeepsPermissionsAndWritesThroughLinks)
{
    // With umask 022, a new file expected to get 0666 & ~022 = 0644, not 0600.
    const UmaskScope umask(022);
    for (const Writer &w : writers) {
        SCOPED_TRACE(w.what);
        test::TempFolder dir;

        // A new file gets what any new file gets, not a temporary file's 0600.
        const QString fresh = dir.file("новый.sim");
        w.write(fresh, dir);
        EXPECT_EQ(modeOf(fresh), mode_t(0644));

        // An existing file keeps its own bits, shared with the group here.
        ASSERT_TRUE(QFile::setPermissions(fresh,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                              | QFile::WriteGroup | QFile::ReadOther));
        // Asserts the new bits took effect, so the next check really tests that a rewrite keeps
        // 0664.
        ASSERT_EQ(modeOf(fresh), mode_t(0664));
        w.write(fresh, dir);
        EXPECT_EQ(modeOf(fresh), mode_t(0664));

        // Saving through a link in another folder rewrites the file it points
        // to and leaves the link a link.
        QDir().mkpath(dir.file("архив"));
        const QString real = dir.file("архив/смета.sim");
        // The real file is written once first, so `before` holds content the rewrite through the
        // link must change.
        w.write(real, dir);
        const QByteArray before = [&] {
            QFile f(real);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const QString link = dir.file("ссылка.sim");
        // The link target is relative, so it resolves from `dir`, the folder the link lives in.
        ASSERT_TRUE(QFile::link(QStringLiteral("архив/смета.sim"), link));
        w.write(link, dir);
        EXPECT_TRUE(isLink(link));
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
        QFile f(real);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_NE(f.readAll(), before) << "the file behind the link was not rewritten";
        // Only the top folder is listed, matching the two naming patterns given.
        const QStringList leftovers
            = QDir(dir.path())
                  .entryList({QStringLiteral("*.tmp"), QStringLiteral("*.XXXXXX*")},
                             QDir::Files | QDir::Hidden);
        EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(' ').toStdString();
    }
}
