#include "cli/CliContext.h"

#include "core/app/AppSettings.h"
#include "core/app/EstimateSession.h"
#include "core/common/JsonText.h"
#include "core/common/MoneyText.h"
#include "core/common/ScratchFolder.h"
#include "core/common/WorkPaths.h"
#include "core/data/Databases.h"
#include "core/data/SqliteDatabase.h"
#include "core/estimate/EstimateFile.h"
#include "core/estimate/EstimateGrid.h"
#include "core/estimate/EstimateTotals.h"
#include "core/estimate/MaterialLine.h"
#include "core/settings/IniFile.h"
#include "office/Error.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

namespace ruvo::cli {

namespace {

// Writes the rows into the "rows" array a batch at a time, in the text one
// QJsonDocument of all of them would have (keys in its sorted order),
// without building a JSON value per row.
class RowWriter
{
public:
    explicit RowWriter(QTextStream &out) : m_out(out) { }
    void add(const EstimateRow &row)
    {
        if (m_rows++ > 0)
            m_batch += u',';
        const std::pair<const char16_t *, const QString *> fields[]
            = {{u"{\"name\":", &row.name()},         {u",\"num\":", &row.cell(colNumDoc)},
               {u",\"number\":", &row.rateNumber()}, {u",\"price\":", &row.price()},
               {u",\"qty\":", &row.quantity()},      {u",\"sum\":", &row.sum()},
               {u",\"unit\":", &row.unit()}};
        for (const auto &[key, value] : fields) {
            m_batch += QStringView(key);
            appendJsonString(m_batch, *value);
        }
        m_batch += u'}';
        if (m_batch.size() > batchSize)
            flush();
    }
    void flush()
    {
        m_out << m_batch;
        m_batch.resize(0);
    }

private:
    static constexpr qsizetype batchSize = 1 << 20;
    QTextStream &m_out;
    QString m_batch;
    qint64 m_rows = 0;
};

// The brigade view's totals: the file's rows with their own k, the default
// k and mode of the working folder's settings, its rate catalogue for
// "Расценки", and the rule of the brigade tab.
int runBrigadeTotals(CliContext &ctx, const QString &file)
{
    const WorkPaths user(ctx.workdir);
    StartupSettings settings;
    if (QFileInfo::exists(user.iniFile())) {
        IniFile ini(user.iniFile());
        settings = AppSettings::readStartup(ini, user);
    }
    ScratchFolder work;
    if (!work.isValid()) {
        ctx.err << "Не удалось создать временную папку: " << work.errorString() << "\n";
        return BadInput;
    }
    WorkPaths paths(work.path());
    paths.ensureFolders();
    Databases module(paths);
    EstimateSession session(&module);
    session.setWordListFolder(user.sh());
    const Outcome opened = session.open(file, DocumentParams());
    if (opened.status() != Outcome::Status::Ok) {
        ctx.err << opened.message() << "\n";
        return BadInput;
    }
    const BrigadeMode mode
        = settings.brigadeByFactor ? BrigadeMode::Factor : BrigadeMode::Catalogue;
    if (mode == BrigadeMode::Catalogue && QFileInfo::exists(user.catalogueDb())) {
        auto rates = std::make_shared<SqliteDatabase>();
        try {
            rates->open(user.catalogueDb(), LockingMode::DriverDefault, {}, true);
        } catch (const Error &e) {
            ctx.err << e.message() << "\n";
            return BadInput;
        }
        session.setRateCatalogue(rates);
    }
    BrigadeTotals totals;
    QList<BrigadeRow> rows;
    try {
        rows = session.brigadeRowsFor(mode, settings.brigadeFactor, &totals);
    } catch (const Error &e) {
        ctx.err << e.message() << "\n";
        return BadInput;
    }
    QJsonArray list;
    for (const BrigadeRow &r : rows)
        list.append(QJsonObject {{QStringLiteral("num"), r.cell(colNumBrig)},
                                 {QStringLiteral("name"), r.name()},
                                 {QStringLiteral("qty"), r.cell(colKolvoBrig)},
                                 {QStringLiteral("price"), r.price()},
                                 {QStringLiteral("k"), r.factor()},
                                 {QStringLiteral("sum"), r.sum()},
                                 {QStringLiteral("client_price"), r.cell(colPriceBrigClient)},
                                 {QStringLiteral("client_sum"), r.cell(colSumBrigClient)}});
    const QJsonObject o {
        {QStringLiteral("works"), Money::json(totals.totals.worksSum)},
        {QStringLiteral("client_works"), Money::json(totals.clientWorks)},
        {QStringLiteral("income"), Money::json(totals.income())},
        {QStringLiteral("total"), Money::json(totals.totals.total)},
        {QStringLiteral("total_text"), totals.totals.totalText},
        {QStringLiteral("mode"),
         mode == BrigadeMode::Factor ? QStringLiteral("factor") : QStringLiteral("catalogue")},
        {QStringLiteral("rows"), list}};
    ctx.out << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) << "\n";
    if (!totals.totals.warning.isEmpty())
        ctx.err << totals.totals.warning << "\n";
    return Ok;
}

} // namespace

// The totals of an estimate file as the window shows them. The file is
// opened into a working folder of its own, so that no user's working copy
// is touched; its rows are read through a cursor, once for the totals and
// once for the output.
int runTotals(CliContext &ctx)
{
    QStringList args = ctx.args;
    const bool brigade = args.removeAll(QStringLiteral("--brigade")) > 0;
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--"))) {
        ctx.err << "totals: one estimate file is needed, for example totals смета.sim "
                   "[--brigade]\n";
        return Usage;
    }
    const QString file = QFileInfo(args.first()).absoluteFilePath();
    if (brigade)
        return runBrigadeTotals(ctx, file);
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
    const Outcome opened = session.openRowsInFile(file, DocumentParams());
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

    const QJsonObject o {{QStringLiteral("kind"), int(p.kind)},
                         {QStringLiteral("works"), Money::json(t.worksSum)},
                         {QStringLiteral("materials"), Money::json(materials.total)},
                         {QStringLiteral("total"), Money::json(t.total)},
                         {QStringLiteral("vat"), Money::json(t.vat)},
                         {QStringLiteral("total_text"), t.totalText},
                         {QStringLiteral("words"), t.words},
                         {QStringLiteral("rows"), QJsonArray()}};
    // The object's text with its rows left out, split where they go.
    const QByteArray text = QJsonDocument(o).toJson(QJsonDocument::Compact);
    const QByteArray slot = "\"rows\":[]";
    const qsizetype at = text.indexOf(slot) + slot.size() - 1;
    ctx.out << QString::fromUtf8(QByteArrayView(text).first(at));
    try {
        RowWriter rows(ctx.out);
        session.eachFileRow([&rows](const EstimateRow &row) { rows.add(row); });
        rows.flush();
    } catch (const Error &e) {
        // The rows were read a moment ago; a file that fails now is unusable.
        ctx.out << "\n";
        ctx.err << e.message() << "\n";
        return BadInput;
    }
    ctx.out << QString::fromUtf8(QByteArrayView(text).sliced(at)) << "\n";
    if (!t.warning.isEmpty())
        ctx.err << t.warning << "\n";
    if (!session.wordListNote().isEmpty())
        ctx.err << session.wordListNote() << "\n";
    return Ok;
}

} // namespace ruvo::cli
