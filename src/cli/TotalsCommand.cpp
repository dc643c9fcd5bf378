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
#include "core/estimate/EstimateRowBytes.h"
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
// straight from the file's UTF-8: no text is decoded and encoded again.
class RowWriter
{
public:
    explicit RowWriter(QTextStream &out) : m_out(out) { m_batch.reserve(batchSize + 4096); }
    void add(const EstimateFile::RowBytes &row, int number, const QString *sum)
    {
        if (m_rows++ > 0)
            m_batch += ',';
        m_batch += "{\"name\":";
        appendText(row.name);
        m_batch += ",\"num\":\"";
        m_batch += QByteArray::number(number);
        m_batch += "\",\"number\":";
        appendText(row.number);
        m_batch += ",\"price\":";
        appendText(row.price);
        m_batch += ",\"qty\":";
        appendText(row.quantity);
        m_batch += ",\"sum\":";
        if (sum) {
            const QByteArray bytes = sum->toUtf8();
            appendJsonString(m_batch, bytes.constData(), bytes.size());
        } else
            appendText(row.sum);
        m_batch += ",\"unit\":";
        appendText(row.unit);
        m_batch += '}';
        if (m_batch.size() > batchSize)
            flush();
    }
    void flush()
    {
        // A stream over a file takes the bytes as they are; one over a
        // string, or in another encoding, takes them as text.
        QIODevice *device = m_out.device();
        if (device && m_out.encoding() == QStringConverter::Utf8) {
            m_out.flush();
            device->write(m_batch);
        } else {
            m_out << QString::fromUtf8(m_batch);
        }
        m_batch.resize(0);
    }

private:
    void appendText(QByteArrayView text)
    {
        // A cell that is not UTF-8 reads as the grid would show it: the
        // escaper puts U+FFFD for each invalid sequence, as decoding does.
        appendJsonString(m_batch, text.data(), text.size());
    }

    static constexpr qsizetype batchSize = 1 << 20;
    QTextStream &m_out;
    QByteArray m_batch;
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
        // Sums come in row order; of two on one row the grid keeps the last.
        const QList<SectionSum> &sums = t.sectionSums;
        qsizetype next = 0;
        int index = 0;
        EstimateFile::eachRowBytes(module.estimate().db(), [&](const EstimateFile::RowBytes &row) {
            const QString *sum = nullptr;
            for (; next < sums.size() && sums.at(next).row <= index; ++next) {
                if (sums.at(next).row == index)
                    sum = &sums.at(next).text;
            }
            ++index;
            rows.add(row, index, sum);
        });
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
