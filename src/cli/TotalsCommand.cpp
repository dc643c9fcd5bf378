#include "cli/CliContext.h"

#include "core/app/EstimateSession.h"
#include "core/common/ScratchFolder.h"
#include "core/data/Databases.h"
#include "core/estimate/EstimateFile.h"
#include "core/estimate/EstimateGrid.h"
#include "core/estimate/EstimateTotals.h"
#include "core/estimate/MaterialLine.h"
#include "office/Error.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ruvo::cli {

namespace {

// A JSON string as QJsonDocument writes it: quote, backslash and control
// characters escaped, everything else as it is.
void appendJsonString(QString &out, const QString &text)
{
    out += u'"';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u != u'"' && u != u'\\') {
            out += c;
            continue;
        }
        out += u'\\';
        switch (u) {
        case u'"':
            out += u'"';
            break;
        case u'\\':
            out += u'\\';
            break;
        case u'\b':
            out += u'b';
            break;
        case u'\f':
            out += u'f';
            break;
        case u'\n':
            out += u'n';
            break;
        case u'\r':
            out += u'r';
            break;
        case u'\t':
            out += u't';
            break;
        default:
            out += QStringLiteral("u00") + QChar(u"0123456789abcdef"[u >> 4])
                + QChar(u"0123456789abcdef"[u & 0xf]);
        }
    }
    out += u'"';
}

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
        const std::pair<const char16_t *, const QString *> fields[] = {
            {u"{\"name\":", &row.name()},     {u",\"num\":", &row.cell(colNumDoc)},
            {u",\"number\":", &row.rateNumber()}, {u",\"price\":", &row.price()},
            {u",\"qty\":", &row.quantity()},   {u",\"sum\":", &row.sum()},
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

} // namespace

// The totals of an estimate file as the window shows them. The file is
// opened into a working folder of its own, so that no user's working copy
// is touched; its rows are read through a cursor, once for the totals and
// once for the output.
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
                         {QStringLiteral("works"), t.worksSum},
                         {QStringLiteral("materials"), materials.total},
                         {QStringLiteral("total"), t.total},
                         {QStringLiteral("vat"), t.vat},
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
