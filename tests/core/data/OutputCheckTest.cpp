/*
 * Tests that OutputCheck refuses output paths that would overwrite the working folder's databases,
 * journal, settings store, lock file, templates, or a kept estimate or cash book. The same file
 * can be reached by name, through "..", through a symbolic link or chain of links, through a
 * dangling link, through a hard link, or through a linked copy of the whole folder. The fixture
 * builds these files and links before each test. Each test makes an OutputCheck on the fixture's
 * WorkPaths, registers extra files or patterns, and asks problem() for each target. An empty
 * problem means the target may be written.
 */
#include "core/settings/OutputCheck.h"
#include "core/TestSupport.h"
#include "core/common/WorkPaths.h"

#include <QFile>
#include <unistd.h>

using namespace ruvo;

namespace {

// Creates or truncates the file and writes one byte. It cannot create folders, so the parent must
// already exist. The ASSERT only returns from this helper, not from the calling test.
void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Calls POSIX link() with names encoded by QFile::encodeName so Cyrillic names reach the file
// system, and zero means success. A hard link shares the original's inode, so no path comparison
// can tell them apart.
void hardLink(const QString &from, const QString &to)
{
    ASSERT_EQ(::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0);
}

// A working folder with its settings store, a catalogue, a dated cash book
// copy, a template and an estimate, and names that lead to them.
class OutputCheckTest : public ::testing::Test
{
protected:
    // ensureFolders and the mkpath calls run first because touch below cannot create the Sp, Sh,
    // Sm, out and elsewhere folders it writes into.
    void SetUp() override
    {
        m_paths.ensureFolders();
        QDir().mkpath(m_dir.file(QStringLiteral("out")));
        QDir().mkpath(m_dir.file(QStringLiteral("elsewhere")));
        for (const char *f :
             {"IniFile.db", "Sp/price.db", "Sp/cashbase_20260101.db", "Sp/price.db-journal",
              "Sh/Смета.xlsx", "Sm/смета.sim", "elsewhere/касса.db"})
            touch(m_dir.file(QString::fromUtf8(f)));
        ASSERT_TRUE(
            QFile::link(m_paths.catalogueDb(), m_dir.file(QStringLiteral("out/ссылка.xlsx"))));
        // The relative target is resolved against the link's own folder "out", so this link leads
        // to the other link and, through it, to the catalogue.
        ASSERT_TRUE(QFile::link(QStringLiteral("ссылка.xlsx"),
                                m_dir.file(QStringLiteral("out/цепочка.xlsx"))));
        // This link points at a file that does not exist, yet the table expects it to be refused
        // as a working-folder database.
        ASSERT_TRUE(QFile::link(m_paths.file(QStringLiteral("Sp/cashbasemobail.db")),
                                m_dir.file(QStringLiteral("out/в никуда.xlsx"))));
        hardLink(m_paths.iniFile(), m_dir.file(QStringLiteral("out/настройки.xlsx")));
        hardLink(m_dir.file(QStringLiteral("Sh/Смета.xlsx")),
                 m_dir.file(QStringLiteral("out/шаблон.xlsx")));
        hardLink(m_dir.file(QStringLiteral("Sm/смета.sim")),
                 m_dir.file(QStringLiteral("out/копия.sim")));
        // Makes "elsewhere/work" a second path to the whole working folder, so
        // "elsewhere/work/Sp/price.db" names the catalogue without passing through the folder's
        // own path.
        ASSERT_TRUE(QFile::link(m_dir.path(), m_dir.file(QStringLiteral("elsewhere/work"))));
    }

    // m_dir is declared before m_paths, so it is built first, and m_paths can take its path in its
    // initializer.
    test::TempFolder m_dir;
    WorkPaths m_paths {m_dir.path()};
};

TEST_F(OutputCheckTest, RefusesWhatTheWorkingFolderAndTheInputsLiveOn)
{
    OutputCheck check(m_paths);
    // keep registers a file with the label a refusal should name, and it returns the check so
    // keepCashBook can be chained. The cash book lies outside the working folder and is refused
    // only because it is registered here.
    check.keep(m_dir.file(QStringLiteral("Sm/смета.sim")), QStringLiteral("файл сметы"))
        .keepCashBook(m_dir.file(QStringLiteral("elsewhere/касса.db")));
    const struct
    {
        const char *target;
        const char *refused; // what the refusal names; empty: may be written
    } cases[] = {
        {"out/смета.xlsx", ""},
        {"Sm/смета.xlsx", ""},
        {"Sp/новая.db", ""}, // destroys nothing
        {"Sp/price.db", "база данных рабочей папки"},
        {"Sm/../Sp/./price.db", "база данных рабочей папки"},
        {"out/ссылка.xlsx", "база данных рабочей папки"},
        {"out/цепочка.xlsx", "база данных рабочей папки"},
        {"elsewhere/work/Sp/price.db", "база данных рабочей папки"},
        {"Sp/price.db-journal", "служебный файл рабочей папки"},
        {"Sp/cashbase_20260101.db", "база данных рабочей папки"},
        {"Sp/smeta.db", "рабочая копия документа"}, // not made yet
        {"out/в никуда.xlsx", "база данных рабочей папки"},
        {"IniFile.db", "хранилище настроек рабочей папки"},
        {"out/настройки.xlsx", "хранилище настроек рабочей папки"},
        {"Sp/ruvo-smeta.lock", "файл блокировки рабочей папки"},
        {"Sh/Смета.xlsx", "шаблон из папки Sh"},
        {"out/шаблон.xlsx", "шаблон из папки Sh"},
        {"Sm/смета.sim", "файл сметы"},
        {"out/копия.sim", "файл сметы"},
        {"elsewhere/касса.db", "кассовая книга"},
        {"elsewhere/cashbasemobail.db", "файл обмена с мобильной кассой"},
    };
    // For each case, an empty refused text means problem() must be empty. Otherwise the message
    // must start with "Файл " and the full target path, contain the label, and end by asking for
    // another file.
    for (const auto &c : cases) {
        const QString target = m_dir.file(QString::fromUtf8(c.target));
        SCOPED_TRACE(c.target);
        const QString problem = check.problem(target);
        if (!*c.refused) {
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
            continue;
        }
        EXPECT_TRUE(problem.startsWith(QStringLiteral("Файл ") + target)) << problem.toStdString();
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.refused))) << problem.toStdString();
        EXPECT_TRUE(problem.endsWith(QStringLiteral("Укажите другой файл.")))
            << problem.toStdString();
    }
    // A link is refused with the file it leads to.
    EXPECT_TRUE(check.problem(m_dir.file(QStringLiteral("out/ссылка.xlsx")))
                    .contains(m_paths.catalogueDb()));
}

// The "cashbase_*.db" pattern lets the dated copy be replaced. The live cash book and the
// catalogue must still be refused with this pattern set.
TEST_F(OutputCheckTest, CopiesASaveDialogWritesAgainMayBeReplaced)
{
    OutputCheck check(m_paths);
    check.allowReplacing(QStringLiteral("cashbase_*.db"));
    EXPECT_TRUE(check.problem(m_dir.file(QStringLiteral("Sp/cashbase_20260101.db"))).isEmpty());
    EXPECT_FALSE(check.problem(m_paths.cashDb()).isEmpty());
    EXPECT_FALSE(check.problem(m_paths.catalogueDb()).isEmpty());
}

} // namespace
