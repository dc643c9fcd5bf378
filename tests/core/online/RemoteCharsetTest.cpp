/*
 * Checks that catalogue and file-store tables made through a connection to a server whose default
 * character set is latin1 still store and return Cyrillic text, and that a latin1 table left from
 * before is refused. The fixture starts a test MariaDB server, opens one named connection per test
 * and drops the per-user table on teardown, while tests send raw SQL through the same connection,
 * found by its name. Both the catalogue and the file store use the unique user id as their table
 * name, so each step drops the table before the next one makes it.
 */
#include "core/online/RemoteCatalogue.h"
#include "core/online/RemoteFileStore.h"
#include "office/Error.h"
#include "servers/TestMariaDb.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <optional>

namespace ruvo {
namespace {

// Builds a catalogue row from UTF-8 literals so the fixture can hold Cyrillic, guillemets, a
// superscript and a currency sign; section rows leave unit and price empty.
CatalogueRow rate(const char *number, const char *name, const char *unit, const char *price)
{
    CatalogueRow r;
    r.edras = QString::fromUtf8(number);
    r.nameras = QString::fromUtf8(name);
    r.edizm = QString::fromUtf8(unit);
    r.price = QString::fromUtf8(price);
    return r;
}

// Three levels of numbering, with empty unit and price on the upper rows, so both empty fields and
// multibyte text must survive the round trip.
const QList<CatalogueRow> kCyrillic
    = {rate("1", "Стены", "", ""), rate("1-1", "Штукатурка", "пв", ""),
       rate("1-1-1", "Шпаклёвка «в два слоя»", "м²", "450 ₽")};

// A database whose default character set is latin1, as some servers have.
class Latin1Server : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RUVO_START_MARIADB(server);
        // Opens against the latin1 database; if opening throws, the test stops here with the
        // connection closed.
        connection.setConfig(server.config(QStringLiteral("ruvo_latin1")));
        ASSERT_NO_THROW(connection.open());
    }
    // Drops the user table only if the connection opened, so a failed SetUp adds no second
    // failure; IF EXISTS covers tests that already dropped it.
    void TearDown() override
    {
        if (connection.isOpen())
            sql(QStringLiteral("DROP TABLE IF EXISTS `%1`").arg(userId));
    }
    // Records a non-fatal failure with the server's error text, and returns the result so callers
    // can wrap it in ASSERT_TRUE to stop the test.
    bool sql(const QString &statement)
    {
        QSqlQuery q(QSqlDatabase::database(connection.connectionName()));
        const bool ok = q.exec(statement);
        EXPECT_TRUE(ok) << statement.toStdString() << ": " << q.lastError().text().toStdString();
        return ok;
    }

    test::TestMariaDb server;
    RemoteConnection connection {QStringLiteral("latin1")};
    QString userId = test::TestMariaDb::uniqueUserId();
};

TEST_F(Latin1Server, TablesMadeHereHoldCyrillicInStrictModeAndWithout)
{
    // Strict mode turns a lossy conversion into an error, while the empty mode may store replaced
    // characters silently, so the text must come back intact in both.
    for (const char *mode : {"STRICT_TRANS_TABLES", ""}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(sql(QStringLiteral("SET SESSION sql_mode='%1'").arg(QLatin1String(mode))));
        Expected<RemoteCatalogue> catalogue = RemoteCatalogue::on(connection, userId);
        ASSERT_TRUE(catalogue);
        ASSERT_NO_THROW(catalogue->prepare());
        // A single append first, then a full replacement, so both write paths are checked against
        // the latin1 default.
        ASSERT_TRUE(catalogue->append(kCyrillic.at(0)).succeeded());
        EXPECT_EQ(catalogue->rows(), kCyrillic.mid(0, 1));
        // Starts as a failure so that a throw inside replaceAll still leaves the checks below
        // failing.
        Outcome filled = Outcome::failed(QStringLiteral("threw"));
        EXPECT_NO_THROW(filled = catalogue->replaceAll(kCyrillic));
        EXPECT_TRUE(filled.succeeded()) << filled.message().toStdString();
        EXPECT_EQ(catalogue->rows(), kCyrillic);
        catalogue->drop();

        // The file store makes its own table under the same name once the catalogue has dropped
        // its table.
        RemoteFileStore files(connection.connectionName(), QStringLiteral("ruvo_latin1"), userId);
        const Outcome prepared = files.prepare();
        ASSERT_TRUE(prepared.succeeded()) << prepared.message().toStdString();
        RemoteFileUpload f;
        f.data = QStringLiteral("01.02.2025 10:00:00");
        f.name = QStringLiteral("Смета «Иванов».sim");
        f.type = QStringLiteral(".sim");
        f.dateFile = f.data;
        f.address = QStringLiteral("ул. Ленина, д. 5");
        f.user = userId;
        f.content = "content";
        const Outcome uploaded = files.upload(f);
        ASSERT_TRUE(uploaded.succeeded()) << uploaded.message().toStdString();
        const Expected<QList<RemoteFileEntry>> listed = files.list(RemoteFileKind::All, QString());
        ASSERT_TRUE(listed);
        ASSERT_EQ(listed->size(), 1);
        EXPECT_EQ(listed->first().name, f.name);
        EXPECT_EQ(listed->first().address, f.address);
        // Dropped here so the next mode starts with no table; TearDown's IF EXISTS then finds
        // nothing left.
        ASSERT_TRUE(sql(QStringLiteral("DROP TABLE `%1`").arg(userId)));
    }
}

TEST_F(Latin1Server, AnOlderLatin1TableIsRefusedAndACopyToTheServerReplacesIt)
{
    // The tables as an older version made them here, without a character set.
    ASSERT_TRUE(
        sql(QStringLiteral("CREATE TABLE `%1` (Rascenka tinytext NOT NULL, Name tinytext NOT NULL, "
                           "Edizm tinytext NOT NULL,  Price tinytext NOT NULL)")
                .arg(userId)));
    // prepare must throw an Error that names latin1 instead of using the table.
    Expected<RemoteCatalogue> catalogue = RemoteCatalogue::on(connection, userId);
    ASSERT_TRUE(catalogue);
    try {
        catalogue->prepare();
        ADD_FAILURE() << "a latin1 table was taken";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("latin1"))) << e.message().toStdString();
    }
    // replaceAll still succeeds on the refused table, and afterwards prepare accepts it and the
    // rows read back exactly, so the replacement leaves a table that holds Cyrillic.
    ASSERT_TRUE(catalogue->replaceAll(kCyrillic).succeeded());
    EXPECT_NO_THROW(catalogue->prepare());
    EXPECT_EQ(catalogue->rows(), kCyrillic);
    catalogue->drop();

    ASSERT_TRUE(
        sql(QStringLiteral("CREATE TABLE `%1` (data tinytext NOT NULL, name tinytext NOT NULL, "
                           "type tinytext NOT NULL,  file mediumblob NOT NULL)")
                .arg(userId)));
    RemoteFileStore files(connection.connectionName(), QStringLiteral("ruvo_latin1"), userId);
    const Outcome prepared = files.prepare();
    // Unlike the catalogue, the file store reports the old table through a Refused outcome instead
    // of throwing.
    EXPECT_EQ(prepared.status(), Outcome::Status::Refused);
    EXPECT_TRUE(prepared.message().contains(QStringLiteral("latin1")))
        << prepared.message().toStdString();
}

} // namespace
} // namespace ruvo
