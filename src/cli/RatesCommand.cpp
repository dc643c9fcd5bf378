/*
 * Lists a local rate catalogue as JSON lines, streaming rows through the SQLite C API instead of
 * collecting them first. runRates parses the options into a RateCatalogue, then checks the
 * database file and the table. writeRows prepares a single SELECT and classifies each row with
 * kindOf. It appends the row's JSON text to a byte buffer through cell and appendJsonString, and
 * hands the buffer to flush whenever it passes 64 KiB, and once more at the end. Statement
 * failures are thrown as Error and turned into BadInput by runRates.
 */
#include "cli/CliContext.h"

#include "core/catalogue/CatalogueFilter.h"
#include "core/catalogue/RateCatalogue.h"
#include "core/common/JsonText.h"
#include "core/common/WorkPaths.h"
#include "core/data/SqliteDatabase.h"

#include <QFileInfo>
#include <QIODevice>
#include <cstring>
#include <sqlcipher/sqlite3.h>

namespace ruvo::cli {

namespace {

// A view of a column's bytes, valid only until the statement steps again or is finalized, so each
// Cell is used within a single row.
struct Cell
{
    const char *text;
    int size;
};

Cell cell(sqlite3_stmt *st, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
    // A NULL column becomes an empty cell, so memchr and the appends below never receive a null
    // pointer.
    return text ? Cell {text, sqlite3_column_bytes(st, column)} : Cell {"", 0};
}

// Works on the raw bytes. A number without a hyphen, such as "12", is a work kind. A number such
// as "12-3" is a sub-kind or a rate, depending on its unit.
CatalogueRowKind kindOf(Cell number, Cell unit)
{
    if (!std::memchr(number.text, '-', size_t(number.size)))
        return CatalogueRowKind::WorkKind;
    // Only a unit with a "п" or "П" in it can be "пв".
    const QByteArrayView u(unit.text, unit.size);
    // The byte search is a cheap filter that spares decoding most units into a QString;
    // isSubKindUnit decides only for units that pass it.
    if ((u.contains("\xD0\xBF") || u.contains("\xD0\x9F"))
        && isSubKindUnit(QString::fromUtf8(unit.text, unit.size)))
        return CatalogueRowKind::SubKind;
    return CatalogueRowKind::Rate;
}

// Writes what has gathered in `buffer` and empties it.
void flush(CliContext &ctx, QByteArray &buffer)
{
    // The text stream is flushed before the raw bytes are written, so anything it still holds
    // comes out first and the output keeps its order. Without a device, the buffer goes through
    // the stream as UTF-8 text.
    if (QIODevice *device = ctx.out.device()) {
        ctx.out.flush();
        device->write(buffer);
    } else {
        ctx.out << QString::fromUtf8(buffer);
    }
    buffer.clear();
}

// One JSON line per row, as QJsonDocument writes an object (keys in order),
// streamed from the statement: a catalogue of any size costs no more memory
// than one buffer.
void writeRows(CliContext &ctx, SqliteDatabase &db, const RateCatalogue &cat)
{
    // The column order fixes the cell indices used below: 0 is edras, 1 is nameras, 2 is edizm and
    // 3 is the catalogue's price column.
    const QByteArray sql
        = (QStringLiteral("SELECT edras, nameras, edizm, ") + cat.priceColumn()
           + QStringLiteral(" FROM ") + cat.table() + QStringLiteral(" WHERE ") + cat.filter)
              .toUtf8();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db.handle(), sql.constData(), int(sql.size()), &st, nullptr)
        != SQLITE_OK) {
        // sqlite3_finalize accepts a null statement, so this is correct even when prepare produced
        // none.
        sqlite3_finalize(st);
        throw Error(ErrorCode::Storage,
                    QStringLiteral("%1: %2").arg(cat.table(),
                                                 QString::fromUtf8(sqlite3_errmsg(db.handle()))));
    }
    QByteArray buffer;
    // The buffer reserves 128 KiB against a flush threshold of 64 KiB, so a row that pushes it
    // past the threshold rarely forces a reallocation.
    buffer.reserve(1 << 17);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const Cell number = cell(st, 0);
        const Cell name = cell(st, 1);
        const Cell unit = cell(st, 2);
        const CatalogueRowKind kind = kindOf(number, unit);
        // Keys are written in the order kind, name, number, price, unit. That is the sorted order
        // QJsonObject serializes in, so the lines match the other JSON-emitting commands.
        buffer += kind == CatalogueRowKind::WorkKind ? "{\"kind\":\"kind\",\"name\":"
            : kind == CatalogueRowKind::SubKind      ? "{\"kind\":\"subkind\",\"name\":"
                                                     : "{\"kind\":\"rate\",\"name\":";
        appendJsonString(buffer, name.text, name.size);
        buffer += ",\"number\":";
        appendJsonString(buffer, number.text, number.size);
        buffer += ",\"price\":";
        // Only rate rows read the price column; kinds and sub-kinds get an empty price.
        if (kind == CatalogueRowKind::Rate) {
            const Cell price = cell(st, 3);
            appendJsonString(buffer, price.text, price.size);
        } else {
            buffer += "\"\"";
        }
        // A work kind's unit is never shown.
        buffer += ",\"unit\":";
        if (kind == CatalogueRowKind::WorkKind)
            buffer += "\"\"";
        else
            appendJsonString(buffer, unit.text, unit.size);
        buffer += "}\n";
        if (buffer.size() > (1 << 16))
            flush(ctx, buffer);
    }
    // The error text is captured before finalize, and the buffer is flushed before throwing, so
    // rows already read are still written when a step fails.
    const QString failure
        = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(db.handle()));
    sqlite3_finalize(st);
    flush(ctx, buffer);
    if (!failure.isEmpty())
        throw Error(ErrorCode::Storage, QStringLiteral("%1: %2").arg(cat.table(), failure));
}

} // namespace

// The rows of a local rate catalogue as JSON lines.
int runRates(CliContext &ctx)
{
    RateCatalogue cat;
    for (int i = 0; i < ctx.args.size(); ++i) {
        const QString &a = ctx.args.at(i);
        if (i + 1 >= ctx.args.size()) {
            ctx.err << "rates: " << a << " needs a value\n";
            return Usage;
        }
        const QString v = ctx.args.at(++i);
        if (a == QLatin1String("--catalogue")) {
            // Only "1" and "2" are accepted: "1" selects MyPrice and "2" selects Price2.
            if (v != QLatin1String("1") && v != QLatin1String("2")) {
                ctx.err << "rates: --catalogue is 1 or 2\n";
                return Usage;
            }
            cat.tab = v == QLatin1String("1") ? RateCatalogue::Tab::MyPrice
                                              : RateCatalogue::Tab::Price2;
        } else if (a == QLatin1String("--filter")) {
            cat.filter = CatalogueFilter::word(v);
        } else if (a == QLatin1String("--currency")) {
            // A negative index means a currency name that currencyIndex does not recognize.
            const int index = currencyIndex(v);
            if (index < 0) {
                ctx.err << "Неизвестная валюта: " << v << " (rub, dol, grn, br, tenge)\n";
                return Usage;
            }
            cat.currency = index;
        } else {
            ctx.err << "rates: unknown option " << a << "\n";
            return Usage;
        }
    }
    WorkPaths paths(ctx.workdir);
    if (!QFileInfo::exists(paths.catalogueDb())) {
        ctx.err << "Нет базы расценок в " << paths.sp() << " (сначала: ruvo-smeta-cli init)\n";
        return BadInput;
    }
    try {
        // Read-only: the window may be working on the same catalogue, and
        // listing it must change nothing, not even create a missing table.
        SqliteDatabase db;
        db.openReadOnly(paths.catalogueDb());
        // The table is looked up in sqlite_master instead of letting prepare fail, so a catalogue
        // table that was never created lists nothing and returns Ok.
        if (db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' "
                                     "AND name=?"),
                      {cat.table()})
            == QLatin1String("0"))
            return Ok;
        writeRows(ctx, db, cat);
        return Ok;
    } catch (const Error &e) {
        ctx.err << e.message() << "\n";
        return BadInput;
    }
}

} // namespace ruvo::cli
