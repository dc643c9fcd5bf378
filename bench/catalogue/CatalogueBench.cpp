/*
 * Measures reading, filtering and writing back a generated rate catalogue of 100 100 rows. Each
 * case is timed both through the program's own classes (RateCatalogue read into a CatalogueModel,
 * CatalogueEditing writing rates) and as the same SELECT run directly through sqlite3. catalogue()
 * builds the database file once, on first use, and every benchmark opens its own SqliteDatabase on
 * that file. bareQuery is the shared baseline loop, and wordFilterWith changes only the WHERE
 * condition, so the word filter's cost can be set against LIKE variants that fold case
 * differently.
 */
#include "core/catalogue/CatalogueEditing.h"
#include "core/catalogue/CatalogueFilter.h"
#include "core/catalogue/RateCatalogue.h"
#include "core/data/SqliteDatabase.h"
#include "ui/catalogue/CatalogueModel.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

using namespace ruvo;

namespace {

// Three levels of rows: kind headings, sub-kinds under each kind, and rates under each sub-kind.
constexpr int kKinds = 100;
constexpr int kSubKinds = 5;
constexpr int kRates = 199; // per sub-kind: 100 * (1 + 5 * (1 + 199)) = 100 100 rows

// One generated catalogue for the whole run.
struct Catalogue
{
    // Declared before path, so the folder exists when the constructor body builds the file name;
    // the folder and price.db are removed when the static Catalogue is destroyed at exit.
    QTemporaryDir dir;
    QString path;
    Catalogue()
    {
        path = dir.filePath(QStringLiteral("price.db"));
        SqliteDatabase db;
        db.open(path, LockingMode::Normal);
        // The table is created here because a new file has no schema; every column is TEXT, so
        // prices and numbers are stored as strings.
        db.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS price1 (id INTEGER PRIMARY KEY AUTOINCREMENT, "
            "edras TEXT, nameras TEXT, edizm TEXT, rub TEXT, dol TEXT, grn TEXT, br "
            "TEXT, tenge TEXT, rec TEXT, link TEXT, mat TEXT, koef TEXT);"));
        // One transaction around all the inserts, committed at the end, instead of a separate
        // commit for each insert.
        Transaction t(db);
        const QString insert = QStringLiteral(
            "INSERT INTO price1 (edras, nameras, edizm, rub, rec) VALUES (?, ?, ?, ?, ?)");
        for (int k = 1; k <= kKinds; ++k) {
            // Kind row: only edras and nameras are filled; unit, price and rec are null strings.
            db.exec(insert,
                    {QString::number(k), QStringLiteral("Вид работ %1").arg(k), QString(),
                     QString(), QString()});
            for (int s = 1; s <= kSubKinds; ++s) {
                db.exec(insert,
                        {QStringLiteral("%1-%2").arg(k).arg(s), QStringLiteral("Подвид %1").arg(s),
                         QStringLiteral("пв"), QString(), QString()});
                // Rate row for k=2, s=3, n=40: edras "2-3-40", a name ending "вариант 3" (40 %
                // 37), rub "140" and rec "40". Names repeat every 37 rates, which is what the word
                // filters below match.
                for (int n = 1; n <= kRates; ++n)
                    db.exec(insert,
                            {QStringLiteral("%1-%2-%3").arg(k).arg(s).arg(n),
                             QStringLiteral("Штукатурка стен по маякам, вариант %1").arg(n % 37),
                             QStringLiteral("м2"), QString::number(100 + n), QString::number(n)});
            }
        }
        t.commit();
    }
};

Catalogue &catalogue()
{
    // Built on the first call only, and every benchmark calls this before its timed loop, so
    // generation is never timed.
    static Catalogue c;
    return c;
}

// The same SELECT straight through the SQLite API, each cell made a QString.
size_t bareQuery(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    // Length -1 makes sqlite3 read the SQL up to its terminating zero.
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    size_t rows = 0;
    const int ncol = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < ncol; ++c) {
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
            // sqlite3_column_bytes called after sqlite3_column_text gives the UTF-8 length, so no
            // strlen is needed; a NULL cell comes back as a null pointer and becomes a null
            // QString.
            QString s = t ? QString::fromUtf8(t, sqlite3_column_bytes(st, c)) : QString();
            // Keeps the conversion from being dropped as unused.
            benchmark::DoNotOptimize(s);
        }
        ++rows;
    }
    sqlite3_finalize(st);
    // Returns the number of rows stepped, which callers report or pass to DoNotOptimize.
    return rows;
}

void BM_ReadIntoModel(benchmark::State &state)
{
    SqliteDatabase db;
    db.open(catalogue().path, LockingMode::Normal);
    RateCatalogue cat;
    CatalogueModel model;
    for (auto _ : state) {
        // Each iteration reads the whole catalogue again and moves the rows into the model, so the
        // time covers both the query and the model fill.
        CatalogueRead read = cat.read(db);
        model.setRows(std::move(read.rows));
        benchmark::DoNotOptimize(model.rowCount());
    }
    // Reports the row count left by the last iteration.
    state.counters["rows"] = model.rowCount();
}

void BM_ReadBareQuery(benchmark::State &state)
{
    SqliteDatabase db;
    db.open(catalogue().path, LockingMode::Normal);
    for (auto _ : state)
        benchmark::DoNotOptimize(bareQuery(
            db.handle(),
            "SELECT id, edras, nameras, edizm,rub, rec, link, mat,koef FROM price1 WHERE 1"));
}

void BM_WordFilterIntoModel(benchmark::State &state)
{
    SqliteDatabase db;
    db.open(catalogue().path, LockingMode::Normal);
    RateCatalogue cat;
    // Filter and rebuild are set once, before the loop, and every read uses them.
    cat.filter = CatalogueFilter::word(QStringLiteral("вариант 3"));
    cat.rebuild = false;
    CatalogueModel model;
    for (auto _ : state) {
        CatalogueRead read = cat.read(db);
        model.setRows(std::move(read.rows));
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = model.rowCount();
}

void BM_WordFilterBareQuery(benchmark::State &state)
{
    SqliteDatabase db;
    db.open(catalogue().path, LockingMode::Normal);
    const QByteArray sql
        = (QStringLiteral(
               "SELECT id, edras, nameras, edizm,rub, rec, link, mat,koef FROM price1 WHERE ")
           + CatalogueFilter::word(QStringLiteral("вариант 3")))
              .toUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(bareQuery(db.handle(), sql.constData()));
}

// The same filtered read with the conditions the word filter is compared
// with: the matching before letter case counted ("ё" folded by replace(),
// LIKE folding Latin letters only), and sqlite3's plain LIKE.
void wordFilterWith(benchmark::State &state, const QString &condition)
{
    SqliteDatabase db;
    db.open(catalogue().path, LockingMode::Normal);
    const QByteArray sql
        = (QStringLiteral(
               "SELECT id, edras, nameras, edizm,rub, rec, link, mat,koef FROM price1 WHERE ")
           + condition)
              .toUtf8();
    size_t rows = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rows = bareQuery(db.handle(), sql.constData()));
    // rows holds the count from the last iteration.
    state.counters["rows"] = double(rows);
}

void BM_WordFilterUpperCaseBareQuery(benchmark::State &state)
{
    // The same filter with an upper-case word against the same lower-case names, for comparison
    // with BM_WordFilterBareQuery.
    wordFilterWith(state, CatalogueFilter::word(QStringLiteral("ВАРИАНТ 3")));
}

void BM_WordFilterYoReplaceLike(benchmark::State &state)
{
    wordFilterWith(state,
                   QStringLiteral("replace(replace(nameras, 'ё', 'е'), 'Ё', 'Е') "
                                  "LIKE '%вариант 3%' ESCAPE '\\'"));
}

void BM_WordFilterPlainLike(benchmark::State &state)
{
    // A substring test: '%вариант 3%' also matches вариант 30 to 36, so 8 of every 37 rates match.
    wordFilterWith(state, QStringLiteral("nameras LIKE '%вариант 3%'"));
}

void BM_WriteBackWholeCatalogue(benchmark::State &state)
{
    SqliteDatabase db;
    db.open(catalogue().path, LockingMode::Normal);
    RateCatalogue cat;
    // Rows are read once, outside the loop; each iteration writes the rub column of all of them
    // back to price1.
    const QList<CatalogueRow> rows = cat.read(db).rows;
    for (auto _ : state)
        CatalogueEditing::writeRates(db, QStringLiteral("price1"), QStringLiteral("rub"), rows);
    state.counters["rows"] = double(rows.size());
}

} // namespace

BENCHMARK(BM_ReadIntoModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBareQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordFilterIntoModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordFilterBareQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordFilterUpperCaseBareQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordFilterYoReplaceLike)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordFilterPlainLike)->Unit(benchmark::kMillisecond);
// Only three iterations, as each one writes all 100 100 rows.
BENCHMARK(BM_WriteBackWholeCatalogue)->Unit(benchmark::kMillisecond)->Iterations(3);
// Supplies main(); no Qt application object is created in this bench.
BENCHMARK_MAIN();
