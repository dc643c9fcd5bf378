#include "cli/CliContext.h"

#include "core/common/NumberText.h"
#include "core/common/WorkPaths.h"
#include "core/data/SqliteDatabase.h"
#include "core/stock/Warehouse.h"
#include "office/Error.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace ruvo::cli {

namespace {

// A number cell as a JSON number; an empty cell as null, and a text that is
// no number as that text, so that nothing typed is hidden.
QJsonValue numberValue(const QString &text)
{
    double value = 0;
    if (text.trimmed().isEmpty())
        return QJsonValue::Null;
    if (tryParseNumber(text, &value))
        return value;
    return text;
}

} // namespace

// The warehouse stock as JSON lines, sums as the window shows them.
int runStock(CliContext &ctx)
{
    if (!ctx.args.isEmpty()) {
        ctx.err << "stock: unknown argument " << ctx.args.first() << "\n";
        return Usage;
    }
    const WorkPaths paths(ctx.workdir);
    if (!QFileInfo::exists(paths.materialListsDb())) {
        ctx.err << "Нет базы материалов в " << paths.sp() << " (сначала: ruvo-smeta-cli init)\n";
        return BadInput;
    }
    try {
        // Read-only: the window may be receiving into the same stock.
        SqliteDatabase db;
        db.openReadOnly(paths.materialListsDb());
        if (!db.tableExists(QStringLiteral("storage")))
            return Ok;
        QList<StockLine> lines = Warehouse(db).lines();
        Stock::recomputeSums(lines);
        for (const StockLine &l : lines) {
            const QJsonObject o {
                {QStringLiteral("name"), l.name},
                {QStringLiteral("unit"), l.unit},
                {QStringLiteral("quantity"), numberValue(l.quantity)},
                {QStringLiteral("price"), numberValue(l.price)},
                {QStringLiteral("sum"), numberValue(l.sum)},
                {QStringLiteral("limit"), numberValue(l.limit)},
                {QStringLiteral("below_limit"), Stock::limitMark(l) == LimitMark::BelowLimit}};
            ctx.out << QJsonDocument(o).toJson(QJsonDocument::Compact) << "\n";
        }
    } catch (const Error &e) {
        ctx.err << e.message() << "\n";
        return BadInput;
    }
    return Ok;
}

} // namespace ruvo::cli
