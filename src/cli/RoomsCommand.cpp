#include "cli/CliContext.h"

#include "core/common/NumberText.h"
#include "core/data/SqliteDatabase.h"
#include "core/rooms/SchemeCalculation.h"
#include "office/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace ruvo::cli {

// The room schemes of an estimate (.sim) or a scheme file (.schm): one JSON
// object per scheme in tab order, computed as the scheme editor computes.
int runRooms(CliContext &ctx)
{
    if (ctx.args.size() != 1) {
        ctx.err << "rooms: one file is needed, an estimate (.sim) or a scheme file (.schm)\n";
        return Usage;
    }
    // Relative to the current folder, as every other command reads its files.
    const QString path = QFileInfo(ctx.args.first()).absoluteFilePath();
    if (!QFileInfo(path).isFile()) {
        ctx.err << "Файл не найден: " << path << "\n";
        return BadInput;
    }
    // An estimate without schemes has an empty table; a scheme file always
    // has its counter.
    const bool estimate = path.endsWith(QLatin1String(".sim"), Qt::CaseInsensitive);
    QList<SchemeRow> rows;
    try {
        // The user's file stays as it is, even one a writer left half done.
        SqliteDatabase db;
        db.openReadOnly(path, HotJournal::ReadCopy);
        const QString problem = schemeDatabaseProblem(db, !estimate);
        if (!problem.isEmpty()) {
            ctx.err << "Файл " << path << " не является файлом схем: " << problem << "\n";
            return BadInput;
        }
        rows = readSchemeRows(db);
    } catch (const Error &e) {
        ctx.err << "Файл " << path << " не является файлом схем: " << e.message() << "\n";
        return BadInput;
    }
    static const std::pair<const char *, SchemeQuantity> fields[] = {
        {"floor_area", SchemeQuantity::FloorArea},
        {"wall_area", SchemeQuantity::WallArea},
        {"ceiling_perimeter", SchemeQuantity::CeilingPerimeter},
        {"floor_perimeter", SchemeQuantity::FloorPerimeter},
        {"slopes", SchemeQuantity::Slopes},
        {"window_area", SchemeQuantity::WindowArea},
        {"plasterboard_area", SchemeQuantity::PlasterboardArea},
    };
    for (const NamedSchemeResults &s : calculateSchemes(rows)) {
        QJsonObject o {{QStringLiteral("name"), s.name}};
        for (const auto &[key, q] : fields)
            o.insert(QString::fromLatin1(key), roundHalfAway(s.results[q], 2));
        ctx.out << QJsonDocument(o).toJson(QJsonDocument::Compact) << "\n";
    }
    return Ok;
}

} // namespace ruvo::cli
