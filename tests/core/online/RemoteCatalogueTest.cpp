/*
 * Tests RemoteCatalogue, a catalogue of rates kept in a per-user table on a MariaDB server.
 * planInsertChunks is checked on its own. The fixture tests start a test MariaDB, open a named
 * RemoteConnection, bind a catalogue to a fresh user id and prepare it, then drop the table
 * afterwards. They cover refusing unsafe ids, exact round trips of quotes and Cyrillic, filters,
 * word search across collations, edits, refusing over-long text, replacements cut off mid-way or
 * whose rename lost its answer, chunked bulk fills, copying to and from a local SQLite catalogue,
 * and jobs run by startRemoteJob on another thread.
 */
#include "core/online/RemoteCatalogue.h"

#include "core/TestSupport.h"
#include "core/catalogue/CatalogueCopy.h"
#include "core/data/Databases.h"
#include "core/online/RemoteJob.h"
#include "office/Error.h"
#include "servers/FakeMysqlServers.h"
#include "servers/TestMariaDb.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace ruvo {
namespace {

// Builds a row from its number, name, unit and price; other fields keep their defaults.
CatalogueRow rate(const QString &number, const QString &name, const QString &unit,
                  const QString &price)
{
    CatalogueRow r;
    r.edras = number;
    r.nameras = name;
    r.edizm = unit;
    r.price = price;
    return r;
}

// The layout of a small catalogue: kinds, sub-kinds and rates.
QList<CatalogueRow> smallCatalogue()
{
    // A kind has neither unit nor price, a sub-kind here a unit only, a rate both; the names carry
    // guillemets, ё and a percent sign for the search tests.
    return {
        rate(QStringLiteral("1"), QStringLiteral("Стены"), QString(), QString()),
        rate(QStringLiteral("1-1"), QStringLiteral("Штукатурка"), QStringLiteral("пв"), QString()),
        rate(QStringLiteral("1-1-1"), QStringLiteral("Штукатурка «под правило»"),
             QStringLiteral("м2"), QStringLiteral("450")),
        rate(QStringLiteral("1-2"), QStringLiteral("Ёлочная шпаклёвка"), QStringLiteral("м2"),
             QStringLiteral("300-350")),
        rate(QStringLiteral("2"), QStringLiteral("Полы"), QString(), QString()),
        rate(QStringLiteral("2-1"), QStringLiteral("Стяжка 100% готовности"), QStringLiteral("м2"),
             QStringLiteral("700"))};
}

QList<CatalogueRow> manyRows(int count, const QString &tag)
{
    // Numbers run from 1-1 to 1-count; each name ends in 90 two-byte UTF-8 letters, so every name
    // is about 190 bytes or more.
    QList<CatalogueRow> rows;
    for (int i = 0; i < count; ++i)
        rows << rate(QStringLiteral("1-%1").arg(i + 1),
                     tag + QStringLiteral(" %1: ").arg(i) + QString(90, QChar(0x0416)),
                     QStringLiteral("м2"), QString::number(i));
    return rows;
}

TEST(RemoteCatalogue, FillsAreCutIntoChunksWithinBothLimits)
{
    struct Case
    {
        int rows;
        int nameLength;
        InsertLimits limits;
    };
    // Second case: 100 two-byte letters make 200-byte names, so bytes decide; third: with 4000
    // placeholders at 4 per row, a chunk holds at most 1000 rows, so 5000 rows need at least 5
    // chunks; last: 240-byte names against a 10-byte limit put every row alone.
    const Case cases[] = {
        {1, 10, {}},
        {5000, 100, {}}, // bytes decide
        {5000, 1, {1024 * 1024, 4000}}, // placeholders decide
        {300, 120, {4096, 65535}}, // a tiny packet
        {3, 120, {10, 8}}, // each row over the byte limit goes alone
    };
    for (const Case &c : cases) {
        QList<CatalogueRow> rows;
        for (int i = 0; i < c.rows; ++i)
            rows << rate(QString::number(i), QString(c.nameLength, QChar(0x0429)),
                         QStringLiteral("м2"), QStringLiteral("1"));
        const QList<InsertChunk> chunks = planInsertChunks(rows, c.limits);
        int next = 0;
        for (const InsertChunk &chunk : chunks) {
            // Chunks must follow one another with no gap or overlap, each holding at least one
            // row.
            EXPECT_EQ(chunk.first, next);
            EXPECT_GE(chunk.count, 1);
            // Four placeholders per row; max(4, ...) lets a single row through even when the
            // placeholder limit is below four.
            EXPECT_LE(chunk.count * 4, std::max(4, c.limits.placeholders));
            qint64 bytes = 0;
            for (int i = chunk.first; i < chunk.first + chunk.count; ++i)
                bytes += rows.at(i).nameras.toUtf8().size();
            // Only names are summed, a lower bound on the chunk's size; a lone row may exceed the
            // byte limit, a group may not.
            if (chunk.count > 1) {
                EXPECT_LT(bytes, c.limits.bytes) << c.rows << " rows";
            }
            next += chunk.count;
        }
        // Together the chunks cover every row exactly once.
        EXPECT_EQ(next, c.rows);
    }
}

class RemoteCatalogueOnServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RUVO_START_MARIADB(server);
        // Each test has its own unique user id and so its own table in the ruvo_price database.
        config = server.config(QStringLiteral("ruvo_price"));
        connection.setConfig(config);
        ASSERT_NO_THROW(connection.open());
        Expected<RemoteCatalogue> c = RemoteCatalogue::on(connection, userId);
        ASSERT_TRUE(c) << c.outcome().message().toStdString();
        catalogue.emplace(*c);
        catalogue->prepare();
    }
    void TearDown() override
    {
        // The user's table is dropped only if set-up got that far and the connection is still
        // open.
        if (catalogue && connection.isOpen())
            catalogue->drop();
    }

    // What another client of the server sees.
    QList<CatalogueRow> rowsSeenAnew()
    {
        // A separate connection sees only what the server holds, not anything pending on the
        // test's own connection.
        RemoteConnection other(QStringLiteral("check"));
        other.setConfig(config);
        other.open();
        Expected<RemoteCatalogue> c = RemoteCatalogue::on(other, userId);
        c->prepare();
        return c->rows();
    }

    QStringList tablesLike(const QString &prefix)
    {
        // Lists tables in the current database whose names start with prefix; callers pass the
        // lowercased user id and expect one table, so leftover staging tables would show here.
        QSqlQuery q(QSqlDatabase::database(connection.connectionName()));
        q.prepare(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                 "table_schema = DATABASE() AND table_name LIKE ?"));
        q.addBindValue(prefix + QLatin1Char('%'));
        q.exec();
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        return names;
    }

    test::TestMariaDb server;
    RemoteServerConfig config;
    RemoteConnection connection {QStringLiteral("FDConnectionServer")};
    QString userId = test::TestMariaDb::uniqueUserId();
    std::optional<RemoteCatalogue> catalogue;
};

TEST_F(RemoteCatalogueOnServer, HostileUserIdentifiersNameNoTable)
{
    // A canary table with a unique name: if a hostile id reached SQL, its DROP would remove it.
    const QString canary = test::TestMariaDb::uniqueUserId();
    QSqlQuery q(QSqlDatabase::database(connection.connectionName()));
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE `%1` (a int)").arg(canary)));
    // Backtick breakouts, a space, an empty id and one 65 characters long must all be refused with
    // status Refused.
    for (const QString &id : {QStringLiteral("x`; DROP TABLE ") + canary,
                              QStringLiteral("x` (a int); DROP TABLE `") + canary,
                              QStringLiteral("a b"), QString(), QString(65, u'a')}) {
        const Expected<RemoteCatalogue> c = RemoteCatalogue::on(connection, id);
        EXPECT_FALSE(c) << id.toStdString();
        if (!c) {
            EXPECT_EQ(c.outcome().status(), Outcome::Status::Refused);
        }
    }
    // The canary must still exist; it is then dropped by hand.
    EXPECT_EQ(tablesLike(canary), QStringList {canary});
    q.exec(QStringLiteral("DROP TABLE `%1`").arg(canary));
}

TEST_F(RemoteCatalogueOnServer, QuotesBackslashesAndCyrillicComeBackExactly)
{
    // Double and single quotes, backslashes, a statement terminator with a comment, percent,
    // underscore, a literal backslash-n, a superscript and padded spaces in a price must all come
    // back unchanged.
    const QList<CatalogueRow> rows = {
        rate(QStringLiteral("1-1"), QStringLiteral("Кладка \"в пол-кирпича\" 'на ребро'"),
             QStringLiteral("м\\2"), QStringLiteral("\\")),
        rate(QStringLiteral("1-2"), QStringLiteral("It\\'s'); DROP TABLE x; --"),
             QStringLiteral("шт."), QStringLiteral("1\\'0")),
        rate(QStringLiteral("1-3"), QStringLiteral("Окна ПВХ — «Ёж» 50% _ \\n"),
             QStringLiteral("м²"), QStringLiteral(" 1 200 ")),
    };
    ASSERT_TRUE(catalogue->replaceAll(rows).succeeded());
    EXPECT_EQ(rowsSeenAnew(), rows);

    const CatalogueRow added = rate(QStringLiteral("1-4"), QStringLiteral("\\\\'\\\""),
                                    QStringLiteral("'"), QStringLiteral("\\%"));
    ASSERT_TRUE(catalogue->append(added).succeeded());
    EXPECT_EQ(rowsSeenAnew(), rows + QList<CatalogueRow> {added});

    // Typed filters are values: their quotes and backslashes match themselves.
    EXPECT_EQ(catalogue->rows(RemoteFilter::word(QStringLiteral("\\'"))),
              (QList<CatalogueRow> {rows.at(1), added}));
    EXPECT_EQ(catalogue->rows(RemoteFilter::word(QStringLiteral("50%"))),
              QList<CatalogueRow> {rows.at(2)});
    // Injection-looking filters are matched as literal text and find nothing.
    EXPECT_TRUE(catalogue->rows(RemoteFilter::word(QStringLiteral("' OR '1'='1"))).isEmpty());
    EXPECT_TRUE(
        catalogue->rows(RemoteFilter::numberPrefix(QStringLiteral("1' OR 1=1 -- "))).isEmpty());
}

TEST_F(RemoteCatalogueOnServer, BrowsesAsTheLocalCatalogueDoes)
{
    ASSERT_TRUE(catalogue->replaceAll(smallCatalogue()).succeeded());

    // With true, the read rebuilds the navigation: kinds starts with the all entry, then each
    // top-level row as its number and name.
    const CatalogueRead all = catalogue->read(RemoteFilter::all(), true);
    EXPECT_TRUE(all.rebuilt);
    EXPECT_EQ(
        all.kinds,
        (QStringList {RateCatalogue::kAll, QStringLiteral("1 Стены"), QStringLiteral("2 Полы")}));
    // Three tree nodes, for all and the two kinds; under kind 1 the children list holds only 1-1.
    ASSERT_EQ(all.tree.size(), 3);
    EXPECT_EQ(all.tree.at(1).children, QStringList {QStringLiteral("1-1 Штукатурка")});
    ASSERT_EQ(all.rows.size(), 6);
    // A kind shows no unit, a sub-kind no price, a rate its price.
    EXPECT_EQ(all.rows.at(0).edizm, QString());
    EXPECT_EQ(all.rows.at(1).edizm, QStringLiteral("пв"));
    EXPECT_EQ(all.rows.at(2).price, QStringLiteral("450"));
    // The rate's rec comes back empty.
    EXPECT_TRUE(all.rows.at(2).rec.isEmpty());

    struct Case
    {
        RemoteFilter filter;
        QStringList numbers;
    };
    // kind(n) lists rows under kind n but not the kind row itself; word folds case and ё to е; 0_
    // finding nothing shows the underscore is literal, as a LIKE wildcard would match the 00 in
    // 100%.
    const Case cases[] = {
        {RemoteFilter::kind(1),
         {QStringLiteral("1-1"), QStringLiteral("1-1-1"), QStringLiteral("1-2")}},
        {RemoteFilter::kind(2), {QStringLiteral("2-1")}},
        {RemoteFilter::below(QStringLiteral("1-1")), {QStringLiteral("1-1-1")}},
        {RemoteFilter::numberPrefix(QStringLiteral("1-")),
         {QStringLiteral("1-1"), QStringLiteral("1-1-1"), QStringLiteral("1-2")}},
        {RemoteFilter::word(QStringLiteral("Елочн")), {QStringLiteral("1-2")}},
        {RemoteFilter::word(QStringLiteral("ёлочная ШПАКЛЕВКА")), {QStringLiteral("1-2")}},
        {RemoteFilter::word(QStringLiteral("елочн")), {QStringLiteral("1-2")}},
        {RemoteFilter::word(QStringLiteral("100%")), {QStringLiteral("2-1")}},
        {RemoteFilter::word(QStringLiteral("0_")), {}},
    };
    for (const Case &c : cases) {
        QStringList numbers;
        const CatalogueRead read = catalogue->read(c.filter, false);
        for (const CatalogueRow &row : read.rows)
            numbers << row.edras;
        // The trace prints the filter's SQL condition and its first bound value.
        EXPECT_EQ(numbers, c.numbers) << c.filter.condition.toStdString() << " "
                                      << c.filter.values.value(0).toString().toStdString();
    }
}

// The word filter matches as the local catalogues do (any letter case, "ё"
// read as "е", "й" kept apart from "и") whatever collation the server gave
// the user's table.
TEST_F(RemoteCatalogueOnServer, WordFilterIsTheSameWhateverTheTablesCollation)
{
    const QList<CatalogueRow> rows {
        rate(QStringLiteral("1"), QStringLiteral("Стены"), QString(), QString()),
        rate(QStringLiteral("1-1"), QStringLiteral("Ёлочная шпаклёвка"), QStringLiteral("м2"),
             QStringLiteral("300")),
        rate(QStringLiteral("1-2"), QStringLiteral("Грунт ЙОДИСТЫЙ"), QStringLiteral("м2"),
             QStringLiteral("50"))};
    // Case and ё folding must hold, while й and и stay apart: йод finds ЙОДИСТЫЙ, but иод finds
    // nothing.
    const std::pair<const char *, QStringList> cases[] = {
        {"ЕЛОЧНАЯ шпаклевка", {QStringLiteral("1-1")}},
        {"йод", {QStringLiteral("1-2")}},
        {"иод", {}},
    };
    for (const char *collation : {"utf8mb4_general_ci", "utf8mb4_bin", "utf8mb4_unicode_ci"}) {
        // The table is refilled for every collation and then converted, so each search runs on the
        // table in that collation.
        ASSERT_TRUE(catalogue->replaceAll(rows).succeeded());
        QSqlQuery q(QSqlDatabase::database(connection.connectionName()));
        ASSERT_TRUE(
            q.exec(QStringLiteral("ALTER TABLE %1 CONVERT TO CHARACTER SET utf8mb4 COLLATE %2")
                       .arg(catalogue->table(), QString::fromLatin1(collation))))
            << q.lastError().text().toStdString();
        for (const auto &[word, numbers] : cases) {
            QStringList found;
            for (const CatalogueRow &row :
                 catalogue->rows(RemoteFilter::word(QString::fromUtf8(word))))
                found << row.edras;
            EXPECT_EQ(found, numbers) << collation << " " << word;
        }
    }
}

TEST_F(RemoteCatalogueOnServer, RowsAreAddedChangedAndRemoved)
{
    ASSERT_TRUE(catalogue->replaceAll(smallCatalogue()).succeeded());
    QList<CatalogueRow> expected = smallCatalogue();

    const CatalogueRow changed
        = rate(QStringLiteral("1-1-1"), QStringLiteral("Штукатурка машинная"), QStringLiteral("м2"),
               QStringLiteral("500"));
    // update matches the old row on every column; the expected list changes in step.
    ASSERT_TRUE(catalogue->update(expected.at(2), changed).succeeded());
    expected[2] = changed;
    // Only the row equal in every column changes, letter case included.
    CatalogueRow otherCase = expected.at(4);
    otherCase.nameras = otherCase.nameras.toUpper();
    // Upper-casing one name leaves no row equal in every column, so the update fails instead of
    // touching a case-insensitive match.
    EXPECT_EQ(catalogue->update(otherCase, changed).status(), Outcome::Status::Failed);

    // remove reports whether a row went: true for an existing row, false for one never stored.
    EXPECT_TRUE(catalogue->remove(expected.at(3)));
    expected.removeAt(3);
    EXPECT_FALSE(catalogue->remove(rate(QStringLiteral("9-9"), QStringLiteral("Нет такой"),
                                        QStringLiteral("м"), QStringLiteral("1"))));

    const CatalogueRow added = rate(QStringLiteral("2-2"), QStringLiteral("Ламинат"),
                                    QStringLiteral("м2"), QStringLiteral("250"));
    ASSERT_TRUE(catalogue->append(added).succeeded());
    expected << added;
    // Another connection sees the change, the removal and the appended row last.
    EXPECT_EQ(rowsSeenAnew(), expected);
}

TEST_F(RemoteCatalogueOnServer, TooLongCyrillicIsRefusedWithNothingWritten)
{
    ASSERT_TRUE(catalogue->replaceAll(smallCatalogue()).succeeded());
    QList<CatalogueRow> rows = manyRows(2000, QStringLiteral("Новая"));
    // 128 letters fit in 255 characters but not in 255 bytes.
    rows[1000].nameras = QString(128, QChar(0x0428));
    const Outcome refused = catalogue->replaceAll(rows);
    // The whole replacement is refused, naming the row and the column, and the old six rows stay.
    EXPECT_EQ(refused.status(), Outcome::Status::Refused);
    EXPECT_TRUE(refused.message().contains(QStringLiteral("1-1001")))
        << refused.message().toStdString();
    EXPECT_TRUE(refused.message().contains(QStringLiteral("Наименование работ")));
    EXPECT_EQ(rowsSeenAnew(), smallCatalogue());
    // Still one table for the user: the refused fill left no staging table.
    EXPECT_EQ(tablesLike(userId.toLower()).size(), 1);

    // append and update refuse the same over-long name before writing.
    EXPECT_EQ(catalogue->append(rows.at(1000)).status(), Outcome::Status::Refused);
    EXPECT_EQ(catalogue->update(smallCatalogue().at(2), rows.at(1000)).status(),
              Outcome::Status::Refused);
    EXPECT_EQ(rowsSeenAnew(), smallCatalogue());
}

TEST_F(RemoteCatalogueOnServer, ACopyCutOffHalfWayLeavesTheRemoteCatalogueWhole)
{
    ASSERT_TRUE(catalogue->replaceAll(smallCatalogue()).succeeded());
    int connectionId = 0;
    {
        QSqlQuery q(QSqlDatabase::database(connection.connectionName()));
        // The id of the test's own connection, for the KILL sent from another one.
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT CONNECTION_ID()")) && q.next());
        connectionId = q.value(0).toInt();
    }
    RemoteConnection killer(QStringLiteral("killer"));
    killer.setConfig(config);
    killer.open();

    // The connection is killed once the first of many chunks is written.
    const InsertLimits small {16 * 1024, 4000};
    ASSERT_GT(planInsertChunks(manyRows(3000, QStringLiteral("Новая")), small).size(), 10);
    bool killed = false;
    EXPECT_THROW(
        catalogue->replaceAll(manyRows(3000, QStringLiteral("Новая")), small,
                              [&](int) {
                                  if (killed)
                                      return;
                                  QSqlQuery k(QSqlDatabase::database(killer.connectionName()));
                                  killed = k.exec(QStringLiteral("KILL %1").arg(connectionId));
                              }),
        Error);
    ASSERT_TRUE(killed);
    // Nothing of the interrupted fill is visible: the old catalogue is whole.
    EXPECT_EQ(rowsSeenAnew(), smallCatalogue());

    // A later copy on a new connection finds no remains in its way.
    connection.close();
    connection.open();
    const QList<CatalogueRow> fresh = manyRows(300, QStringLiteral("Вторая"));
    ASSERT_TRUE(catalogue->replaceAll(fresh, small).succeeded());
    EXPECT_EQ(rowsSeenAnew(), fresh);
    // The interrupted fill left nothing in the way: still one table.
    EXPECT_EQ(tablesLike(userId.toLower()).size(), 1);
}

TEST_F(RemoteCatalogueOnServer, ASwapWhoseAnswerWasLostIsLookedUpAndToldAsItIs)
{
    ASSERT_TRUE(catalogue->replaceAll(smallCatalogue()).succeeded());
    struct Case
    {
        const char *what;
        bool serverGotTheSwap;
    };
    for (const Case c :
         {Case {"the server swapped", true}, Case {"the swap never arrived", false}}) {
        SCOPED_TRACE(c.what);
        // A relay in front of the server cuts the connection at the statement holding RENAME
        // TABLE, after passing it on or without.
        test::MysqlRelay relay(server.port);
        relay.hideTls = true; // the statements pass in plain text
        relay.cutAt = "RENAME TABLE";
        relay.passCutStatement = c.serverGotTheSwap;
        RemoteServerConfig through = config;
        // Only the port changes, so this catalogue reaches the same server through the relay.
        through.port = relay.listen();
        ASSERT_GT(through.port, 0);
        RemoteConnection cut(QStringLiteral("cut"));
        cut.setConfig(through);
        ASSERT_NO_THROW(cut.open());
        Expected<RemoteCatalogue> viaRelay = RemoteCatalogue::on(cut, userId);
        const QList<CatalogueRow> fresh = manyRows(20, QString::fromUtf8(c.what));
        // If the server did the rename, replaceAll must see the new rows in place and report
        // success; the catalogue is then refilled for the next case.
        if (c.serverGotTheSwap) {
            Outcome o = Outcome::failed(QStringLiteral("threw"));
            EXPECT_NO_THROW(o = viaRelay->replaceAll(fresh));
            EXPECT_TRUE(o.succeeded()) << o.message().toStdString();
            EXPECT_EQ(rowsSeenAnew(), fresh);
            ASSERT_TRUE(catalogue->replaceAll(smallCatalogue()).succeeded());
        } else {
            // If the rename never arrived, the loss is thrown as Error and the old rows stay.
            EXPECT_THROW(viaRelay->replaceAll(fresh), Error);
            EXPECT_EQ(rowsSeenAnew(), smallCatalogue());
        }
        EXPECT_TRUE(relay.cut());
        // Either way exactly one table is left for the user.
        EXPECT_EQ(tablesLike(userId.toLower()).size(), 1)
            << tablesLike(userId.toLower()).join(u' ').toStdString();
    }
}

TEST_F(RemoteCatalogueOnServer, ThousandsOfRowsGoInOneChunkedTransaction)
{
    const QList<CatalogueRow> rows = manyRows(5000, QStringLiteral("Расценка"));
    // The limits the catalogue derives from the server, which must stay below its maximum packet
    // size.
    const InsertLimits limits = catalogue->limits();
    EXPECT_GT(catalogue->maxPacket(), limits.bytes);
    int chunks = 0;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(catalogue->replaceAll(rows, limits, [&](int) { ++chunks; }).succeeded());
    const qint64 ms = clock.elapsed();
    EXPECT_GT(chunks, 1);
    // The progress callback runs once for each chunk planInsertChunks plans.
    EXPECT_EQ(chunks, planInsertChunks(rows, limits).size());
    EXPECT_EQ(rowsSeenAnew(), rows);
    // The timing is printed for information; nothing checks it.
    std::printf("5000 rows filled in %lld ms, %d chunks\n", qint64(ms), chunks);
}

TEST_F(RemoteCatalogueOnServer, FillsFromALocalCatalogueAndCopiesBack)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    Databases module(paths);
    SqliteDatabase &db = module.catalogue().db();
    // Local rows with padding spaces, a backslash, double quotes and a doubled SQL quote, with rec
    // values k1 to k3.
    db.exec(
        QStringLiteral("INSERT INTO price1 (edras, nameras, edizm, rub, dol, rec) VALUES "
                       "('1', ' Стены ', '', '', '', 'k1'), ('1-1', 'Кладка \\ \"кирпич\"', 'м3 ', "
                       "' 4 500', '60', 'k2'), ('1-2', 'O''Brien', 'шт', '10', '1', 'k3')"));
    db.exec(QStringLiteral("INSERT INTO resurs_s (name, edizm, cena, ras, norma) VALUES "
                           "('Кирпич', 'шт', '15', '2', '400')"));

    // Copying MyPrices with dol as the price trims name and unit and takes 60 and 1 as prices; the
    // kind's empty dol stays empty.
    const QList<CatalogueRow> local = CatalogueCopy::rowsForServer(
        db, CatalogueCopy::Catalogue::MyPrices, QStringLiteral("dol"));
    ASSERT_TRUE(catalogue->replaceAll(local).succeeded());
    EXPECT_EQ(rowsSeenAnew(),
              (QList<CatalogueRow> {
                  rate(QStringLiteral("1"), QStringLiteral("Стены"), QString(), QString()),
                  rate(QStringLiteral("1-1"), QStringLiteral("Кладка \\ \"кирпич\""),
                       QStringLiteral("м3"), QStringLiteral("60")),
                  rate(QStringLiteral("1-2"), QStringLiteral("O'Brien"), QStringLiteral("шт"),
                       QStringLiteral("1"))}));

    // The server's rows go into Prices2 with rub as the price column; rec becomes 1 to 3 in row
    // order.
    CatalogueCopy::replaceLocalByRows(db, CatalogueCopy::Catalogue::Prices2, QStringLiteral("rub"),
                                      catalogue->rows());
    EXPECT_EQ(
        db.query(QStringLiteral("SELECT edras, nameras, edizm, rub, rec FROM price2 ORDER BY id"))
            .rows,
        (QList<QStringList> {{"1", "Стены", "", "", "1"},
                             {"1-1", "Кладка \\ \"кирпич\"", "м3", "60", "2"},
                             {"1-2", "O'Brien", "шт", "1", "3"}}));
    // The resource row entered in resurs_s is expected in resurs2 after the copy, with name, ras
    // and norma intact.
    EXPECT_EQ(db.query(QStringLiteral("SELECT name, ras, norma FROM resurs2")).rows,
              (QList<QStringList> {{"Кирпич", "2", "400"}}));
}

// Waits for a job's answer while the calling thread keeps its events going.
std::optional<Outcome> waitForJob(const RemoteServerConfig &config, RemoteWork work, int limitMs)
{
    std::optional<Outcome> answer;
    QObject context;
    QEventLoop loop;
    // Unlike waitFor, exec always runs here; the timer ends the wait after limitMs and leaves
    // answer empty.
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    startRemoteJob(config, std::move(work), &context, [&](const Outcome &o) {
        answer = o;
        loop.quit();
    });
    loop.exec();
    return answer;
}

TEST_F(RemoteCatalogueOnServer, JobsRunOnAThreadOfTheirOwnAndADownServerAnswersInSeconds)
{
    QThread *caller = QThread::currentThread();
    QThread *worker = nullptr;
    // The id is captured by value for the job; the lambda opens its own catalogue on the job's
    // connection.
    const QString id = userId;
    std::optional<Outcome> ok = waitForJob(
        config,
        [&, id](RemoteConnection &c) {
            worker = QThread::currentThread();
            Expected<RemoteCatalogue> remote = RemoteCatalogue::on(c, id);
            remote->prepare();
            return remote->append(rate(QStringLiteral("1-1"), QStringLiteral("Из потока"),
                                       QStringLiteral("м"), QStringLiteral("1")));
        },
        20000);
    ASSERT_TRUE(ok.has_value());
    EXPECT_TRUE(ok->succeeded()) << ok->message().toStdString();
    // The work ran on a thread other than the caller's.
    EXPECT_NE(worker, caller);
    EXPECT_EQ(rowsSeenAnew().size(), 1);

    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    // A port with no listener: the job must fail while connecting, before its work runs, and well
    // within the wait.
    RemoteServerConfig down = config;
    down.port = probe.serverPort();
    probe.close();
    bool ran = false;
    QElapsedTimer clock;
    clock.start();
    std::optional<Outcome> failed = waitForJob(
        down,
        [&](RemoteConnection &) {
            ran = true;
            return Outcome::ok();
        },
        10000);
    ASSERT_TRUE(failed.has_value());
    EXPECT_LT(clock.elapsed(), 6000);
    EXPECT_FALSE(ran);
    EXPECT_EQ(failed->status(), Outcome::Status::Failed);
    EXPECT_TRUE(failed->message().contains(QStringLiteral("Нет соединения с сервером")))
        << failed->message().toStdString();
}

} // namespace
} // namespace ruvo
