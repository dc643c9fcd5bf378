/*
 * Runs the command-line "rooms" command against a scheme file and an estimate file built in SetUp,
 * and checks what it prints and how it exits. SetUp saves two room schemes to a scheme file, then
 * copies the same rows into the shema table of an estimate file, so both file kinds must print the
 * same result. Each test reads stdout as one JSON object per line through jsonLines and checks the
 * exit code: 0 on success, 1 on bad input with stderr filled and stdout empty, 2 when no file is
 * named.
 */
#include "core/CliSupport.h"
#include "core/TestSupport.h"
#include "core/data/DatabaseSchema.h"
#include "core/data/LocalConnection.h"
#include "core/rooms/RoomSchemes.h"

#include <QFile>
#include <QJsonArray>

using namespace ruvo;
using ruvo::test::runCli;

namespace {

// Parses each non-empty output line as its own JSON document; a line that is not a JSON object
// becomes an empty object, so a key check on it fails instead of crashing.
QList<QJsonObject> jsonLines(const QString &out)
{
    QList<QJsonObject> objects;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts))
        objects << QJsonDocument::fromJson(line.toUtf8()).object();
    return objects;
}

// Two schemes, the first the worked example's room, saved as a scheme file
// and carried in the table of an estimate file.
class RoomsCliTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LocalConnection connection(QStringLiteral("schema.db"), LockingMode::DriverDefault,
                                   DatabaseSchema::roomSchemes());
        connection.setFile(dir.file(QStringLiteral("schema.db")));
        RoomSchemes s(connection);
        ASSERT_TRUE(s.add().succeeded());
        ASSERT_TRUE(s.add().succeeded());
        const double lengths[] = {4, 3, 4, 3};
        // Wall numbers start at 1 while scheme indices start at 0, hence lengths[k - 1].
        for (int k = 1; k <= 4; ++k)
            s.setWallLength(0, k, lengths[k - 1]);
        // Only wall 1 gets a height, yet the expected wall area below uses 2.7 over the whole 14
        // of perimeter.
        s.setWallHeight(0, 1, 2.7);
        s.setOpeningSize(0, 1, OpeningKind::Door, 1, Dimension::Width, 0.8);
        s.setOpeningSize(0, 1, OpeningKind::Door, 1, Dimension::Height, 2);
        s.setLineSlopes(0, 1, OpeningKind::Door, 1, true);
        s.setWindow(0, 2, true);
        s.setOpeningSize(0, 2, OpeningKind::Window, 1, Dimension::Width, 1.5);
        s.setOpeningSize(0, 2, OpeningKind::Window, 1, Dimension::Height, 1.4);
        s.rename(0, QStringLiteral("Кухня"));
        // The second scheme keeps its default name and gets three equal walls, which the test
        // expects to give a perimeter of 7.5 but a floor area of 0.
        s.setWallCount(1, 3);
        for (int k = 1; k <= 3; ++k)
            s.setWallLength(1, k, 2.5);
        ASSERT_TRUE(s.saveTo(schm()).succeeded());

        // An estimate file holds the same rows in its own table.
        SqliteDatabase sim;
        sim.open(dir.file(QStringLiteral("Смета.sim")));
        for (const QString &statement : DatabaseSchema::estimate())
            sim.exec(statement);
        // Each scheme row is copied cell by cell as text; the INSERT has nine placeholders, so
        // every row must yield nine cells.
        for (const SchemeRow &r : readSchemeRows(connection.db())) {
            QVariantList cells;
            for (const QString &c : r.cells())
                cells << c;
            sim.exec(QStringLiteral("INSERT INTO shema VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"), cells);
        }
    }

    QString schm() const { return dir.file(QStringLiteral("Схема.schm")); }

    test::TempFolder dir;
};

TEST_F(RoomsCliTest, PrintsEverySchemeInTabOrder)
{
    // Both the scheme file and the estimate file must print the same two lines in the same order.
    for (const QString &file : {schm(), dir.file(QStringLiteral("Смета.sim"))}) {
        SCOPED_TRACE(file.toStdString());
        const test::CliRun run = runCli({"--workdir", dir.path(), "rooms", file});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        const QList<QJsonObject> schemes = jsonLines(run.out);
        ASSERT_EQ(schemes.size(), 2);
        const QJsonObject kitchen = schemes.at(0);
        EXPECT_EQ(kitchen.value("name").toString(), QStringLiteral("Кухня"));
        // Worked from SetUp: floor 4×3 = 12; perimeter 14; walls 14×2.7 = 37.8 minus the door
        // 0.8×2 = 1.6 and the window 1.5×1.4 = 2.1 gives 34.1; floor perimeter 14 − 0.8 door width
        // = 13.2; slopes 9.1 equals 4.8 (2+2+0.8 around the door) plus 4.3 (1.4+1.4+1.5 around the
        // window).
        const std::pair<const char *, double> expected[]
            = {{"floor_area", 12},        {"wall_area", 34.1}, {"ceiling_perimeter", 14},
               {"floor_perimeter", 13.2}, {"slopes", 9.1},     {"window_area", 2.1},
               {"plasterboard_area", 0}};
        for (const auto &[key, value] : expected) {
            ASSERT_TRUE(kitchen.value(key).isDouble()) << key;
            EXPECT_DOUBLE_EQ(kitchen.value(key).toDouble(), value) << key;
        }
        EXPECT_EQ(schemes.at(1).value("name").toString(), QStringLiteral("Схема 2"));
        EXPECT_DOUBLE_EQ(schemes.at(1).value("ceiling_perimeter").toDouble(), 7.5);
        EXPECT_DOUBLE_EQ(schemes.at(1).value("floor_area").toDouble(), 0);
    }
}

// A relative name is read from the folder the command was started in, as
// every other command reads it, whatever the working folder.
TEST_F(RoomsCliTest, ARelativeNameIsTheStartFoldersNotTheWorkingFolders)
{
    test::TempFolder work;
    // The process starts in dir, which holds the file, while --workdir points at an empty folder;
    // finding both schemes shows the name was resolved against the start folder.
    const test::CliRun run = runCli(
        {"--workdir", work.path(), "rooms", QStringLiteral("Схема.schm")}, 300000, dir.path());
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(jsonLines(run.out).size(), 2);
}

// Three kinds of bad input are checked: a text file, an SQLite file without the scheme table, and
// a file that does not exist; each must exit with 1, print nothing to stdout and explain on
// stderr.
TEST_F(RoomsCliTest, AFileThatIsNoSchemeDatabaseIsBadInput)
{
    const QString text = dir.file(QStringLiteral("notes.schm"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("стены и окна");
    }
    const QString other = dir.file(QStringLiteral("other.schm"));
    {
        SqliteDatabase db;
        db.open(other);
        db.exec(QStringLiteral("CREATE TABLE walls (name TEXT)"));
    }
    for (const QString &file : {text, other, dir.file(QStringLiteral("missing.schm"))}) {
        SCOPED_TRACE(file.toStdString());
        const test::CliRun run = runCli({"--workdir", dir.path(), "rooms", file});
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(run.err.isEmpty());
    }
    // A missing file argument is a usage error, told apart from bad input by exit code 2.
    EXPECT_EQ(runCli({"--workdir", dir.path(), "rooms"}).code, 2);
}

// A damaged scheme file is an error, never an empty list with success.
TEST_F(RoomsCliTest, ADamagedSchemeFileIsAnErrorNotAnEmptyList)
{
    QFile whole(schm());
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // The whole file is read so that a copy one byte shorter can be written below.
    const QByteArray bytes = whole.readAll();
    whole.close();
    // Copies the good scheme file and overwrites the width cell of its 'count' row with the given
    // text, so only the counter is damaged.
    const auto withCounter = [&](const QString &name, const QString &counter) {
        const QString file = dir.file(name);
        QFile::copy(schm(), file);
        SqliteDatabase db;
        db.open(file);
        db.exec(QStringLiteral("UPDATE shema SET width=? WHERE stena='count'"), {counter});
        return file;
    };
    const QString shortFile = dir.file(QStringLiteral("short.schm"));
    {
        QFile f(shortFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.left(bytes.size() - 1));
    }
    // A truncated file and counters that are not a non-negative whole number must all fail with
    // code 1 rather than print fewer schemes.
    const std::pair<QString, const char *> cases[] = {
        {shortFile, "one byte short"},
        {withCounter(QStringLiteral("nan.schm"), QStringLiteral("nan")), "counter nan"},
        {withCounter(QStringLiteral("minus.schm"), QStringLiteral("-5")), "counter -5"},
        {withCounter(QStringLiteral("text.schm"), QStringLiteral("две")), "counter in words"},
    };
    for (const auto &[file, name] : cases) {
        SCOPED_TRACE(name);
        const test::CliRun run = runCli({"--workdir", dir.path(), "rooms", file});
        EXPECT_EQ(run.code, 1) << run.out.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(run.err.isEmpty());
    }
    // Counters written by older versions with a fraction still read.
    const test::CliRun fraction
        = runCli({"--workdir", dir.path(), "rooms",
                  withCounter(QStringLiteral("two.schm"), QStringLiteral("2,00"))});
    EXPECT_EQ(fraction.code, 0) << fraction.err.toStdString();
    EXPECT_EQ(jsonLines(fraction.out).size(), 2);
}

} // namespace
