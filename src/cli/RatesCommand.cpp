#include "cli/CliContext.h"

#include "core/catalogue/CatalogueFilter.h"
#include "core/catalogue/RateCatalogue.h"
#include "core/data/SqliteDatabase.h"
#include "core/data/WorkPaths.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace ruvo::cli {

namespace {
QString kindName(CatalogueRowKind kind)
{
    switch (kind) {
    case CatalogueRowKind::WorkKind:
        return QStringLiteral("kind");
    case CatalogueRowKind::SubKind:
        return QStringLiteral("subkind");
    case CatalogueRowKind::Rate:
        break;
    }
    return QStringLiteral("rate");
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
            if (v != QLatin1String("1") && v != QLatin1String("2")) {
                ctx.err << "rates: --catalogue is 1 or 2\n";
                return Usage;
            }
            cat.tab = v == QLatin1String("1") ? RateCatalogue::Tab::MyPrice
                                              : RateCatalogue::Tab::Price2;
        } else if (a == QLatin1String("--filter")) {
            cat.filter = CatalogueFilter::word(v);
        } else if (a == QLatin1String("--currency")) {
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
        if (db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' "
                                     "AND name=?"),
                      {cat.table()})
            == QLatin1String("0"))
            return Ok;
        cat.rebuild = false;
        const CatalogueRead read = cat.read(db);
        for (const CatalogueRow &row : read.rows) {
            const QJsonObject o {{QStringLiteral("number"), row.edras},
                                 {QStringLiteral("name"), row.nameras},
                                 {QStringLiteral("unit"), row.edizm},
                                 {QStringLiteral("price"), row.price},
                                 {QStringLiteral("kind"), kindName(catalogueRowKind(row))}};
            ctx.out << QJsonDocument(o).toJson(QJsonDocument::Compact) << "\n";
        }
        return Ok;
    } catch (const Error &e) {
        ctx.err << e.message() << "\n";
        return BadInput;
    }
}

} // namespace ruvo::cli
