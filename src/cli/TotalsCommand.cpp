#include "cli/CliContext.h"

#include "core/app/EstimateSession.h"
#include "core/common/ScratchFolder.h"
#include "core/data/Databases.h"
#include "core/estimate/EstimateFile.h"
#include "core/estimate/EstimateGrid.h"
#include "core/estimate/EstimateTotals.h"
#include "core/estimate/MaterialLine.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ruvo::cli {

// The totals of an estimate file as the window shows them. The file is
// opened into a working folder of its own, so that no user's working copy
// is touched.
int runTotals(CliContext &ctx)
{
    if (ctx.args.size() != 1 || ctx.args.first().startsWith(QLatin1String("--"))) {
        ctx.err << "totals: one estimate file is needed, for example totals смета.sim\n";
        return Usage;
    }
    const QString file = QFileInfo(ctx.args.first()).absoluteFilePath();
    ScratchFolder work;
    if (!work.isValid()) {
        ctx.err << "Не удалось создать временную папку: " << work.errorString() << "\n";
        return BadInput;
    }
    WorkPaths paths(work.path());
    paths.ensureFolders();
    Databases module(paths);
    EstimateSession session(&module);
    // The words follow the user's lists, not those of the scratch folder.
    session.setWordListFolder(WorkPaths(ctx.workdir).sh());
    const Outcome opened = session.open(file, DocumentParams());
    if (opened.status() != Outcome::Status::Ok) {
        ctx.err << opened.message() << "\n";
        return BadInput;
    }
    if (!session.readError().isEmpty()) {
        ctx.err << session.readError() << "\n";
        return BadInput;
    }
    const DocumentParams &p = session.params();
    const TotalsResult &t = session.totals();
    if (t.tooLarge()) {
        ctx.err << QString::fromUtf16(TotalsResult::tooLargeText) << "\n";
        return BadInput;
    }
    const MaterialsTotals &materials = session.materialsTotals();
    const EstimateGrid &grid = session.grid();

    QJsonArray rows;
    for (const EstimateRow &r : grid.rows()) {
        rows.append(QJsonObject {{QStringLiteral("num"), r.cell(colNumDoc)},
                                 {QStringLiteral("number"), r.rateNumber()},
                                 {QStringLiteral("name"), r.name()},
                                 {QStringLiteral("unit"), r.unit()},
                                 {QStringLiteral("qty"), r.quantity()},
                                 {QStringLiteral("price"), r.price()},
                                 {QStringLiteral("sum"), r.sum()}});
    }
    const QJsonObject o {{QStringLiteral("kind"), int(p.kind)},
                         {QStringLiteral("works"), t.worksSum},
                         {QStringLiteral("materials"), materials.total},
                         {QStringLiteral("total"), t.total},
                         {QStringLiteral("vat"), t.vat},
                         {QStringLiteral("total_text"), t.totalText},
                         {QStringLiteral("words"), t.words},
                         {QStringLiteral("rows"), rows}};
    ctx.out << QJsonDocument(o).toJson(QJsonDocument::Compact) << "\n";
    if (!t.warning.isEmpty())
        ctx.err << t.warning << "\n";
    if (!session.wordListNote().isEmpty())
        ctx.err << session.wordListNote() << "\n";
    return Ok;
}

} // namespace ruvo::cli
