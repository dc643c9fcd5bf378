#include "core/estimate/EstimateRowStore.h"
#include "core/data/SqliteDatabase.h"
#include "core/estimate/EstimateFile.h"
#include "core/estimate/EstimateGrid.h"
#include "core/estimate/EstimateTestRows.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// Not every compiler ships the header that declares it; the runtime has it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace ruvo;

namespace {

EstimateRow fullRow(const QString &number, const QString &name, const QString &factor = {})
{
    EstimateRow row = test::pricedPosition(QStringLiteral("12-3"), name, QStringLiteral("м2"),
                                           QStringLiteral("2,5"), QStringLiteral("140"));
    row.cell(colNumDoc) = number;
    row.cell(colidRasDoc) = QStringLiteral("4711");
    row.cell(colidDoc) = QStringLiteral("9");
    row.cell(colNamePrice) = QStringLiteral("resurs1");
    row.brigadeFactor = factor;
    return row;
}

// Bytes the allocator hands out right now.
qint64 allocatedBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

} // namespace

// Texts of every length and alphabet come back as they went in, whatever
// the rows around them do; "№" is the ordinal unless another text was put.
TEST(EstimateRowStore, RowsComeBackAsTheyWentIn)
{
    const QString longName = QString(300, QChar(u'ж')) + QStringLiteral(" конец");
    struct Case
    {
        const char *what;
        EstimateRow row;
    };
    const QList<Case> cases = {
        {"empty row", EstimateRow()},
        {"position", fullRow(QString(), QStringLiteral("Шпатлёвка стен"), QStringLiteral("0,55"))},
        {"name longer than a one-byte length", fullRow(QString(), longName)},
        {"marked",
         [] {
             EstimateRow r = test::named(QStringLiteral("РАЗДЕЛ 1. ПОЛ"));
             r.cell(colSelect) = EstimateRow::markText();
             return r;
         }()},
        {"blank texts", test::named(QStringLiteral(" "), QStringLiteral("  "))},
    };
    EstimateRowStore store;
    for (const Case &c : cases)
        store.append(c.row);
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases.at(i).what);
        EstimateRow expected = cases.at(i).row;
        expected.cell(colNumDoc) = QString::number(i + 1);
        EXPECT_EQ(store.at(int(i)), expected);
        EXPECT_EQ(store.field(int(i), colNameRabDoc), expected.name());
        EXPECT_EQ(store.field(int(i), EstimateRowStore::FactorField), expected.brigadeFactor);
    }

    // Moved, removed and inserted around: each row keeps its own texts.
    store.move(1, 3);
    store.remove(0);
    store.insert(1, {fullRow(QStringLiteral("x7"), QStringLiteral("Вставка"))});
    const QStringList names = [&] {
        QStringList n;
        for (int i = 0; i < store.size(); ++i)
            n << store.at(i).name();
        return n;
    }();
    EXPECT_EQ(names,
              (QStringList {longName, QStringLiteral("Вставка"), QStringLiteral("РАЗДЕЛ 1. ПОЛ"),
                            QStringLiteral("Шпатлёвка стен"), QStringLiteral(" ")}));
    EXPECT_EQ(store.field(1, colNumDoc), QStringLiteral("x7"));
    store.resetOrdinals(0);
    EXPECT_EQ(store.field(1, colNumDoc), QStringLiteral("2"));
    store.setField(3, colKolvoDoc, QStringLiteral("7,25"));
    EXPECT_EQ(store.at(3).quantity(), QStringLiteral("7,25"));
    EXPECT_EQ(store.at(3).name(), QStringLiteral("Шпатлёвка стен"));
    EXPECT_EQ(store.at(3).brigadeFactor, QStringLiteral("0,55"));
}

// The grid keeps recently shown rows decoded; a change of a row or of the
// rows around it must never show the old texts.
TEST(EstimateRowStore, GridNeverShowsAStaleRow)
{
    EstimateGrid grid;
    grid.setRows({test::named(QStringLiteral("a")), test::named(QStringLiteral("b")),
                  test::named(QStringLiteral("c"))});
    for (int i = 0; i < grid.rowCount(); ++i)
        (void)grid.row(i);
    ASSERT_TRUE(grid.setCell(1, colNameRabDoc, QStringLiteral("B")));
    EXPECT_EQ(grid.row(1).name(), QStringLiteral("B"));
    grid.selectCell(0, colNameRabDoc);
    grid.DeleteRowDoc();
    EXPECT_EQ(grid.row(0).name(), QStringLiteral("B"));
    EXPECT_EQ(grid.row(0).cell(colNumDoc), QStringLiteral("1"));
    EXPECT_EQ(grid.row(1).name(), QStringLiteral("c"));
    grid.toggleMark(1);
    EXPECT_TRUE(grid.row(1).isMarked());
    EXPECT_EQ(grid.markedRows(), QList<int> {1});
}

// A file of 200 000 positions opened into the grid: the rows are held as
// compact bytes, not as a text object per cell.
TEST(EstimateRowStore, ManyRowsStayCompactInTheGrid)
{
    constexpr int rows = 200000;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("big.sim"));
    {
        SqliteDatabase db;
        db.open(path);
        db.exec(QStringLiteral("CREATE TABLE smeta (_id INTEGER PRIMARY KEY, numpos, edras, "
                               "nameras, edizm, kolvo, price, summa, idRas, NamePrice, KoefBrig)"));
        Transaction t(db);
        for (int i = 0; i < rows; ++i) {
            const QString n = QString::number(i);
            db.exec(QStringLiteral("INSERT INTO smeta (edras, nameras, edizm, kolvo, price, summa, "
                                   "idRas, NamePrice) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    {QStringLiteral("%1-%2").arg(i % 40).arg(i % 17),
                     QStringLiteral("Устройство покрытия пола, вариант ") + n, QStringLiteral("м2"),
                     QString::number(i % 90 + 1), QStringLiteral("1250,50"),
                     QString::number((i % 90 + 1) * 1250), n, QStringLiteral("resurs1")});
        }
        t.commit();
    }
    SqliteDatabase file;
    file.openReadOnly(path);
    malloc_trim(0);
    const qint64 before = allocatedBytes();
    EstimateGrid grid;
    {
        Expected<EstimateRowStore> read = EstimateFile::readRowStore(file);
        ASSERT_TRUE(read.hasValue());
        grid.setRows(std::move(read.value()));
    }
    const qint64 held = allocatedBytes() - before;
    ASSERT_EQ(grid.rowCount(), rows);
    EXPECT_EQ(grid.row(rows - 1).name(),
              QStringLiteral("Устройство покрытия пола, вариант ") + QString::number(rows - 1));
    EXPECT_EQ(grid.row(rows - 1).resourceTable(), QStringLiteral("resurs1"));
    // Some 200 bytes a row (a text object per cell took 900); the sanitizer
    // adds its red zones to each allocation.
#if defined(__SANITIZE_ADDRESS__)
    constexpr qint64 perRow = 450;
#else
    constexpr qint64 perRow = 300;
#endif
    EXPECT_LT(held, perRow * rows) << "held " << held / rows << " bytes a row";
}
