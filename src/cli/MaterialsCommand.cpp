/*
 * Parses the --list and --filter option pairs and opens the work folder's material lists database
 * read-only. It then prints each row of the chosen list as one compact JSON object per line,
 * giving its kind, number, name, unit and price. Option errors return Usage. A missing database
 * file or a thrown Error returns BadInput. A list whose table does not exist yet prints nothing
 * and returns Ok.
 */
#include "cli/CliContext.h"

#include "core/catalogue/CatalogueFilter.h"
#include "core/catalogue/MaterialLists.h"
#include "core/common/WorkPaths.h"
#include "core/data/SqliteDatabase.h"
#include "office/Error.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace ruvo::cli {

// The rows of a materials list as JSON lines.
int runMaterials(CliContext &ctx)
{
    // With no options, list 1 is read under the condition "1".
    int list = 1;
    QString condition = QStringLiteral("1");
    for (int i = 0; i < ctx.args.size(); ++i) {
        const QString &a = ctx.args.at(i);
        // Every option takes a value, so an option in last place is refused before `++i` could
        // step past the end.
        if (i + 1 >= ctx.args.size()) {
            ctx.err << "materials: " << a << " needs a value\n";
            return Usage;
        }
        const QString v = ctx.args.at(++i);
        if (a == QLatin1String("--list")) {
            list = v.toInt();
            // An empty table name from tableOf marks a list number it does not know. Non-numeric
            // text reaches this check as 0, since toInt returns 0 when parsing fails.
            if (MaterialLists::tableOf(list).isEmpty()) {
                ctx.err << "materials: --list is 1, 2 or 3\n";
                return Usage;
            }
        } else if (a == QLatin1String("--filter")) {
            // A later --filter replaces an earlier one. The condition is built for the namemat
            // column.
            condition = CatalogueFilter::word(v, QStringLiteral("namemat"));
        } else {
            ctx.err << "materials: unknown option " << a << "\n";
            return Usage;
        }
    }
    const WorkPaths paths(ctx.workdir);
    if (!QFileInfo::exists(paths.materialListsDb())) {
        ctx.err << "Нет базы материалов в " << paths.sp() << " (сначала: ruvo-smeta-cli init)\n";
        return BadInput;
    }
    try {
        // Read-only: the window may be editing the same lists.
        SqliteDatabase db;
        db.openReadOnly(paths.materialListsDb());
        const QString table = MaterialLists::tableOf(list);
        if (!db.tableExists(table))
            return Ok;
        for (const MaterialListRow &row : MaterialLists::read(db, table, condition)) {
            // Group and SubGroup rows get their own kind strings, and every other row is written
            // as "material".
            const MaterialRowKind kind = MaterialLists::kindOf(row);
            const QJsonObject o {{QStringLiteral("kind"),
                                  kind == MaterialRowKind::Group ? QStringLiteral("group")
                                      : kind == MaterialRowKind::SubGroup
                                      ? QStringLiteral("subgroup")
                                      : QStringLiteral("material")},
                                 {QStringLiteral("number"), row.number},
                                 {QStringLiteral("name"), row.name},
                                 {QStringLiteral("unit"), row.unit},
                                 {QStringLiteral("price"), row.price}};
            ctx.out << QJsonDocument(o).toJson(QJsonDocument::Compact) << "\n";
        }
    } catch (const Error &e) {
        ctx.err << e.message() << "\n";
        return BadInput;
    }
    return Ok;
}

} // namespace ruvo::cli
