/*
 * Saves and opens estimate files, which are SQLite databases holding at least the tables
 * "parametrs" and "smeta". Saving rebuilds the working database in one batch with writeDocument
 * (parameters, rows, KS-2 values, schemes and party rows taken from the other databases).
 * copyAtomically then backs that database up into a temporary file beside the target, checks it
 * and renames it over the target. Opening runs prepare first, which checks the file through
 * ReadOnlyFile, backs it up into a temporary copy beside the working database and can read its
 * rows; open then puts that copy in place of the working database and reads parameters, KS-2
 * values and schemes from it. PreparedFile owns the temporary copy and removes it unless open has
 * taken it.
 */
#include "core/estimate/EstimateFile.h"

#include "core/coefficients/CoefficientSet.h"
#include "core/common/DateText.h"
#include "core/common/SafePath.h"
#include "core/common/ScratchFolder.h"
#include "core/common/SqlText.h"
#include "core/common/TextUtil.h"
#include "core/data/DatabaseSchema.h"
#include "core/data/Databases.h"
#include "core/data/SqliteRows.h"
#include "core/estimate/BrigadeView.h"
#include "core/estimate/EstimateRowBytes.h"
#include "core/estimate/UndoJournal.h"
#include "core/parties/CustomerName.h"
#include "core/parties/DocumentNumbers.h"
#include "core/parties/PartyNames.h"
#include "office/FileWrite.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <limits>
#include <memory>

namespace ruvo {

namespace {

// An estimate file read so that reading never changes it nor leaves a file
// beside it. A file with a journal or a write-ahead log beside it, or in WAL
// mode, needs both written to: such a file is copied with them into a
// scratch folder and read there, where the journal is rolled back or the log
// taken in. Any other file is opened read-only where it is, so that another
// program writing it is noticed.
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const QString &path) : m_path(path) { }

    // Empty when the file is a readable estimate file.
    QString check()
    {
        // The cheap tests on the path come first, so a missing, non-regular or zero-byte file gets
        // its own message before any database is opened.
        const QFileInfo info(m_path);
        if (!info.exists())
            return QStringLiteral("Файл не найден: %1").arg(m_path);
        if (!info.isFile())
            return QStringLiteral("%1 — это не файл").arg(m_path);
        if (info.size() == 0)
            return QStringLiteral("Файл %1 пуст").arg(m_path);
        // Any Error thrown while opening or querying is turned into a message by failure(), from
        // the connection's last failure.
        try {
            if (needsCopy()) {
                const QString error = openCopy();
                if (!error.isEmpty())
                    return error;
            } else {
                m_db.openReadOnly(m_path);
            }
            // quick_check gives the text "ok" for a sound file; any other text is what it found,
            // and goes into the message.
            const QString ok = m_db.scalar(QStringLiteral("PRAGMA quick_check"));
            if (ok != QLatin1String("ok"))
                return QStringLiteral("Файл %1 повреждён (%2)").arg(m_path, ok);
            // Names are compared in lower case, so "Smeta" counts too; both tables must be there,
            // so the count must be exactly "2".
            const QString tables = m_db.scalar(
                QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND "
                               "lower(name) IN ('parametrs','smeta')"));
            if (tables != QLatin1String("2"))
                return QStringLiteral("Файл %1 не является файлом сметы: в нём нет таблиц "
                                      "«parametrs» и «smeta»")
                    .arg(m_path);
        } catch (const Error &) {
            return failure();
        }
        return {};
    }

    // Copies the database into `dest` with the backup interface.
    QString backupTo(const QString &dest, Durability durability)
    {
        try {
            // Uses the connection check() opened, so it belongs after a check() that returned
            // empty, as in prepare.
            m_db.backupTo(dest, durability);
        } catch (const Error &) {
            return QStringLiteral("Не удалось скопировать файл %1 (%2)")
                .arg(m_path, m_db.lastFailure().driverText);
        }
        return {};
    }

private:
    bool needsCopy() const
    {
        // A journal or log left beside the file has to be rolled back or taken in, which a
        // read-only connection in place cannot do.
        if (QFileInfo::exists(m_path + QStringLiteral("-wal"))
            || QFileInfo::exists(m_path + QStringLiteral("-journal")))
            return true;
        QFile file(m_path);
        // An unreadable file is not copied; the read-only open in check() then fails and failure()
        // reports it.
        if (!file.open(QIODevice::ReadOnly))
            return false; // opening says why
        // Bytes 18 and 19 of the header are 2 for a database in WAL mode.
        const QByteArray head = file.read(20);
        // The magic text is tested first, so that a file that is not SQLite is never taken for WAL
        // mode by chance; a file shorter than 20 bytes is never copied.
        return head.size() == 20 && head.startsWith(QByteArrayLiteral("SQLite format 3\0"))
            && (head.at(18) == 2 || head.at(19) == 2);
    }

    QString openCopy()
    {
        // The scratch folder is a member, so the copy inside it lasts as long as the connection
        // opened on it.
        m_scratch = std::make_unique<ScratchFolder>();
        if (!m_scratch->isValid())
            return QStringLiteral("Не удалось открыть файл %1: нет временной папки (%2)")
                .arg(m_path, m_scratch->errorString());
        const QString copy = m_scratch->filePath(QStringLiteral("file.sim"));
        // The main file is always copied; the log and the journal only when they exist, each
        // keeping its suffix so that the engine finds it beside the copy.
        for (const QString &suffix :
             {QString(), QStringLiteral("-wal"), QStringLiteral("-journal")}) {
            QFile part(m_path + suffix);
            if (!suffix.isEmpty() && !part.exists())
                continue;
            if (!part.copy(copy + suffix))
                return QStringLiteral("Не удалось скопировать файл %1 (%2)")
                    .arg(part.fileName(), part.errorString());
        }
        m_db.open(copy, LockingMode::DriverDefault, {}, true);
        // The working copy made from it is never in WAL mode: its log would
        // follow it into the next saved file.
        m_db.query(QStringLiteral("PRAGMA journal_mode=DELETE"));
        return {};
    }

    QString failure() const
    {
        // Busy and NoAccess get messages that tell the user what to do; every other kind is
        // reported as a damaged or foreign file together with the driver's text.
        const SqliteFailure f = m_db.lastFailure();
        switch (f.kind) {
        case SqliteFailure::Kind::Busy:
            return QStringLiteral("Файл %1 занят другой программой. Закройте её и повторите.")
                .arg(m_path);
        case SqliteFailure::Kind::NoAccess:
            return QStringLiteral("Не удалось открыть файл %1 (%2)").arg(m_path, f.driverText);
        default:
            return QStringLiteral("Файл %1 повреждён или не является файлом Руво-Смета (%2)")
                .arg(m_path, f.driverText);
        }
    }

    QString m_path;
    std::unique_ptr<ScratchFolder> m_scratch; // outlives the connection below
    SqliteDatabase m_db;
};

// A temporary file that is no longer wanted; one that cannot be removed is
// only litter, so it is logged, not reported.
void removeLeftover(const QString &path)
{
    // A path that no longer exists needs nothing: there is nothing to remove.
    QFile file(path);
    if (file.exists() && !file.remove())
        qWarning().noquote() << "cannot remove" << path << ":" << file.errorString();
}

bool renameOver(const QString &from, const QString &to, QString *error)
{
    // Has the FileRenamer signature, so copyAtomically uses it as its rename when the caller gives
    // none.
    return replaceKeepingMode(from, to, error);
}

// A unique name for a temporary copy in `folder`; the file is created empty.
QString temporaryIn(const QString &folder, const QString &baseName, QString *error)
{
    // The six X are replaced by QTemporaryFile with a unique text; for folder "/a" and base
    // "b.sim" the template is "/a/.b.sim.XXXXXX.tmp". The leading dot hides it in listings on
    // Unix-like systems.
    QTemporaryFile tmp(folder + QStringLiteral("/.") + baseName + QStringLiteral(".XXXXXX.tmp"));
    // Keeps the created file on disk after tmp is destroyed, so the returned name stays taken for
    // the caller.
    tmp.setAutoRemove(false);
    if (!tmp.open()) {
        *error = tmp.errorString();
        return {};
    }
    return tmp.fileName();
}

QString values(const QStringList &list)
{
    // Each value goes through quoted() and the results are joined by commas, ready to sit inside a
    // "values (...)" clause.
    QStringList q;
    q.reserve(list.size());
    for (const QString &v : list)
        q << quoted(v);
    return q.join(QLatin1Char(','));
}

// The rows of the other databases that go into the file, read before the
// working copy is touched.
struct PartyRows
{
    // Each entry is a complete INSERT, appended to the batch after the document's own rows.
    QStringList statements;
};

QString lookupName(const QString &shown)
{
    // The shown name goes through trimLow and then PartyNames::stored, giving the form the parties
    // database keeps.
    return PartyNames::stored(trimLow(shown));
}

QueryResult findCustomer(SqliteDatabase &people, const QString &customer)
{
    // The shown customer name is first resolved through CustomerName against the parties database;
    // "fio" must then equal that result.
    return people.query(QStringLiteral("SELECT * FROM customer WHERE fio=")
                        + quoted(CustomerName::resolve(people, customer)));
}

PartyRows readParties(Databases &m, const DocumentParams &p, QStringList *warnings)
{
    PartyRows out;
    // A null warnings list drops every warning.
    const auto warn = [warnings](const QString &text) {
        if (warnings)
            warnings->append(text);
    };
    // Copied in this order after id and name, the same order the INSERT below lists its columns.
    static const char *requisiteColumns[]
        = {"certificate", "pasport", "adres", "inn",        "kpp", "boss", "glavbuh",
           "account",     "bank",    "bik",   "koraccount", "fax", "okpo", "note"};
    // Copies one requisites row, found by id in the cash book database, into table `table` under
    // `name`; no row adds nothing. Its own try keeps a failure here from discarding the customer
    // and object statements already made.
    const auto requisite = [&](const char *table, const QString &id, const QString &name) {
        try {
            const QueryResult r = m.cashBook().db().query(
                QStringLiteral("SELECT * FROM %1 WHERE id=").arg(QLatin1String(table))
                + quoted(id));
            if (r.isEmpty())
                return;
            QStringList v {id, name};
            for (const char *c : requisiteColumns)
                v << r.value(0, QLatin1String(c));
            out.statements << QStringLiteral(
                                  "INSERT INTO %1 (id, name, certificate, pasport, adres, "
                                  "inn, kpp, boss, glavbuh, account, bank, bik, "
                                  "koraccount, fax, okpo, note) values (")
                                  .arg(QLatin1String(table))
                    + values(v) + QStringLiteral(")");
        } catch (const Error &e) {
            warn(QStringLiteral("Реквизиты не записаны в файл: %1").arg(e.message()));
        }
    };

    try {
        // An Error anywhere below stops the rest of the customer, object and contractor reading;
        // statements gathered so far stay in `out` and a warning is added.
        SqliteDatabase &people = m.parties().db();
        if (!trimLow(p.customer).isEmpty()) {
            const QueryResult c = findCustomer(people, p.customer);
            if (!c.isEmpty()) {
                // The stored name replaces the typed one from here on, so the customer, object and
                // requisites rows of the file agree.
                const QString fio = c.value(0, QStringLiteral("fio"));
                QStringList v {fio};
                for (const char *col :
                     {"email", "phone", "Object", "note", "address", "fax", "okpo", "function",
                      "numroom", "Region", "City", "Area", "Street", "House"})
                    v << c.value(0, QLatin1String(col));
                out.statements << QStringLiteral("INSERT INTO Customer (fio, email, phone, Object, "
                                                 "note, address, fax, okpo, function, numroom, "
                                                 "Region, City, Area, Street, House) values (")
                        + values(v) + QStringLiteral(")");
                requisite("RequisiteZak", c.value(0, QStringLiteral("_id")), fio);

                // The row of the document's object when the customer has several.
                const QueryResult o = PartyNames::rowsNamed(people, QStringLiteral("object"),
                                                            {{QStringLiteral("fio"), fio}});
                if (!o.isEmpty()) {
                    // Row 0 stays when no object row matches the document's object, so a customer
                    // with objects always gets one object row; its "object" column is the
                    // document's object even then.
                    qsizetype row = 0;
                    for (qsizetype i = 0; i < o.size(); ++i) {
                        if (PartyNames::same(o.value(i, QStringLiteral("object")), p.object)) {
                            row = i;
                            break;
                        }
                    }
                    out.statements << QStringLiteral("INSERT INTO object (object, fio, namebuild, "
                                                     "addressbuild, note) values (")
                            + values({lookupName(p.object), fio,
                                      o.value(row, QStringLiteral("namebuild")),
                                      o.value(row, QStringLiteral("addressbuild")),
                                      o.value(row, QStringLiteral("note"))})
                            + QStringLiteral(")");
                }
            }
        }
        if (!trimLow(p.contractor).isEmpty()) {
            const QueryResult c
                = PartyNames::firstNamed(people, QStringLiteral("contractor"),
                                         {{QStringLiteral("shotname"), trimLow(p.contractor)}});
            // The contractor's requisites go into "Requisite", the customer's into "RequisiteZak".
            if (!c.isEmpty())
                requisite("Requisite", c.value(0, QStringLiteral("id")),
                          c.value(0, QStringLiteral("shotname")));
        }
    } catch (const Error &e) {
        warn(QStringLiteral("Заказчик и объект не записаны в файл: %1").arg(e.message()));
    }
    return out;
}

// The scheme rows to copy: only when the scheme database exists, so that a
// document without schemes does not create it.
QList<QStringList> readSchemeRows(Databases &m)
{
    QList<QStringList> rows;
    if (!QFileInfo::exists(m.roomSchemes().file()))
        return rows;
    // Rows are kept as text lists in table order and become INSERTs through schemeInsert.
    m.roomSchemes().db().queryEach(
        QStringLiteral("SELECT number, name, stena, type, width, height, otkos, sill, bblock "
                       "FROM shema WHERE 1"),
        {}, [&rows](const QStringList &row) { rows << row; });
    return rows;
}

QString schemeInsert(const QStringList &row)
{
    return QStringLiteral("INSERT INTO shema (number, name, stena, type, width, height, otkos, "
                          "sill, bblock) values (")
        + values(row) + QStringLiteral(")");
}

} // namespace

namespace EstimateFile {

QString dialogFilter()
{
    return QStringLiteral("Файлы Руво-Смета 7 (*.sim)");
}

QString extension()
{
    return QStringLiteral("sim");
}

QString newDocumentTitle()
{
    return QStringLiteral("Новый документ");
}

QString tabTitle(const QString &filePath)
{
    // A document that was never saved has an empty path and shows "Новый документ".
    return filePath.isEmpty() ? newDocumentTitle() : QFileInfo(filePath).fileName();
}

QString namePrefix(DocumentKind kind)
{
    // Estimate, and any value outside the three cases, fall through to "Смета №".
    switch (kind) {
    case DocumentKind::Estimate:
        break;
    case DocumentKind::Act:
        return QStringLiteral("Акт №");
    case DocumentKind::Ks2Act:
        return QStringLiteral("Акт КС-2 №");
    }
    return QStringLiteral("Смета №");
}

QString proposedFileName(const DocumentParams &p)
{
    // For kind Act, prefix "А" and number "12" this gives "Акт №А12 от " and the short date; with
    // name of works "Окна", two blanks and "Окна" follow. safePathComponent then fits it to a file
    // name with the limit 200.
    QString name = namePrefix(p.kind) + p.numberPrefix + p.number + QStringLiteral(" от ")
        + shortDate(p.date);
    if (!p.nameOfWorks.isEmpty())
        name += QStringLiteral("  ") + p.nameOfWorks;
    return safePathComponent(name, 200);
}

QString templatePath(const WorkPaths &paths, DocumentKind kind, DocumentTemplate templateKind)
{
    // A KS-2 act always gets its own template, whatever templateKind holds.
    if (kind == DocumentKind::Ks2Act)
        return paths.file(QStringLiteral("Sh/Шаблон КС-2.xlsx"));
    switch (templateKind) {
    case DocumentTemplate::Offer:
        return paths.file(QStringLiteral("Sh/Шаблон КП.xlsx"));
    case DocumentTemplate::Local:
        return paths.file(QStringLiteral("Sh/Шаблон Локальная.xlsx"));
    case DocumentTemplate::Own:
        break;
    }
    return paths.file(QStringLiteral("Sh/Шаблон Смета.xlsx"));
}

const QStringList &ks2Keys()
{
    // writeDocument writes one "ks2" row per key, in this order.
    static const QStringList keys {
        QStringLiteral("ComboBoxZakaz"),    QStringLiteral("ZEditAddress"),
        QStringLiteral("ZEditPhone"),       QStringLiteral("ZEditFax"),
        QStringLiteral("ComboBoxPodryad"),  QStringLiteral("PEditAddress"),
        QStringLiteral("PEditPhone"),       QStringLiteral("PEditFax"),
        QStringLiteral("ComboBoxTypeWork"), QStringLiteral("EditNameWork"),
        QStringLiteral("AddressWork"),      QStringLiteral("ComboBoxObject"),
        QStringLiteral("EditNumDoc"),       QStringLiteral("DateEditContract"),
        QStringLiteral("EditSumSmet"),      QStringLiteral("EditSdal"),
        QStringLiteral("EditDolSdal"),      QStringLiteral("EditPrinal"),
        QStringLiteral("EditDolPrinal"),    QStringLiteral("EditNumKv"),
        QStringLiteral("DateEditPeriodS"),  QStringLiteral("DateEditPeriodPo"),
        QStringLiteral("RadioButton1"),     QStringLiteral("SummaWord")};
    return keys;
}

const QStringList &resourceTables()
{
    static const QStringList tables {QStringLiteral("resurs1"), QStringLiteral("resurs2"),
                                     QStringLiteral("resurs_s")};
    return tables;
}

void createNew(Databases &m, UndoJournal *journal, EstimateDocument &doc, const QDate &today)
{
    // The fields clearForNewDocument keeps (parties, currency, signatures) carry over from the
    // previous document.
    doc.params.clearForNewDocument(today);
    doc.rows.clear();
    doc.brigadeRows.clear();
    doc.ks2.clear();
    doc.filePath.clear();

    // Closed first, so that the connection reopens on the working database path whatever file it
    // had before.
    m.estimate().close();
    m.estimate().setFile(m.paths().estimateDb());
    SqliteDatabase &smeta = m.estimate().db();
    if (journal)
        journal->reset();
    // The previous document's schemes go now, so writeDocument below finds no scheme database, or
    // an empty one, and copies no schemes.
    resetSchemes(m.roomSchemes());

    // The document starts from the library; its own copy then takes every
    // edit, so nothing typed before the first save is lost.
    runBatch(smeta, {QStringLiteral("DELETE FROM materials;"), QStringLiteral("DELETE FROM koef;")},
             true);
    // koef was emptied just above, so the new document's coefficients are exactly the set copied
    // from the parties database.
    CoefficientSet::copySet(m.parties().db(), smeta);
    // The cleared document is written at once, so the working database holds a whole document from
    // the start.
    writeDocument(m, doc);
}

void writeDocument(Databases &m, const EstimateDocument &doc, QStringList *warnings)
{
    const DocumentParams &p = doc.params;
    // Both are held in memory, so the whole write below is a single batch on the working database.
    const PartyRows parties = readParties(m, p, warnings);
    const QList<QStringList> schemes = readSchemeRows(m);

    QStringList s;
    s.reserve(80 + doc.rows.size() + schemes.size());
    // Every table the file can hold is dropped and then recreated by the schema, so the result
    // holds only what is built from doc and the other databases.
    for (const char *table : {"Afiles", "parametrs", "smeta", "shema", "Object", "Customer",
                              "Requisite", "RequisiteZak", "ks2", "Account", "cash", "Cheki"})
        s << QStringLiteral("DROP TABLE IF EXISTS %1;").arg(QLatin1String(table));
    s << DatabaseSchema::estimate();

    // Written in the order rows() gives; readParams takes rows 1 to 39 by position, so this order
    // is what reading relies on.
    for (const auto &[key, value] : p.rows())
        s << QStringLiteral("INSERT INTO parametrs (name, value) values (") + quoted(key)
                + QLatin1Char(',') + quoted(value) + QStringLiteral(");");

    if (p.kind == DocumentKind::Ks2Act) {
        // Every key gets a row, with an empty value when doc.ks2 lacks it; for a key listed twice
        // in doc.ks2 the first value wins.
        for (const QString &key : ks2Keys()) {
            QString value;
            for (const auto &[k, v] : doc.ks2) {
                if (k == key) {
                    value = v;
                    break;
                }
            }
            s << QStringLiteral("INSERT INTO ks2 (name, value) values (") + quoted(key)
                    + QLatin1Char(',') + quoted(value) + QStringLiteral(");");
        }
    }

    // Brigade prices are written only on the brigade tab and only when both lists are the same
    // length, so row i of one pairs with row i of the other; otherwise each row keeps its own
    // price and sum.
    const bool brigadePrices = p.tabIndex == 1 && doc.brigadeRows.size() == doc.rows.size();
    for (qsizetype i = 0; i < doc.rows.size(); ++i) {
        const EstimateRow &r = doc.rows.at(i);
        // Only price and sum come from the brigade row; number, rate, name, unit, quantity, keys
        // and factor always come from the estimate row.
        const EstimateRow &priced = brigadePrices ? doc.brigadeRows.at(i) : r;
        s << QStringLiteral(
                 "INSERT INTO smeta (numpos,edras,nameras,edizm,kolvo,price,summa,idRas, "
                 "NamePrice,KoefBrig) values (")
                + values({r.cell(colNumDoc), r.cell(colNumRasDoc), r.cell(colNameRabDoc),
                          r.cell(colEdIzmDoc), r.cell(colKolvoDoc), priced.cell(colPriceDoc),
                          priced.cell(colSumDoc), r.cell(colidRasDoc), r.cell(colNamePrice),
                          r.brigadeFactor})
                + QStringLiteral(");");
    }
    for (const QStringList &row : schemes)
        s << schemeInsert(row);
    s << parties.statements;

    const QString templ = templatePath(m.paths(), p.kind, p.templateKind);
    // An unsaved document records only its template; a saved one also its path, which save sets to
    // the target before this runs.
    if (doc.filePath.isEmpty())
        s << QStringLiteral("INSERT INTO Afiles (shablon) values (") + quoted(templ)
                + QStringLiteral(")");
    else
        s << QStringLiteral("INSERT INTO Afiles (name, shablon) values (") + quoted(doc.filePath)
                + QLatin1Char(',') + quoted(templ) + QStringLiteral(")");

    // One batch carries the drops, the schema and every insert.
    runBatch(m.estimate().db(), s, true);
}

int readParams(SqliteDatabase &smeta, DocumentParams &params, QString *warning)
{
    const QueryResult r = smeta.query(QStringLiteral("SELECT * FROM parametrs WHERE 1"));
    const int col = r.column(QStringLiteral("value"));
    // Without a "value" column nothing is read: params keeps all its values and 0 rows are
    // reported.
    if (col < 0)
        return 0;
    const int nameCol = r.column(QStringLiteral("name"));
    QStringList values;
    QList<std::pair<QString, QString>> keyed;
    values.reserve(r.size());
    for (const QStringList &row : r.rows) {
        values << row.value(col);
        keyed.append({row.value(nameCol), row.value(col)});
    }
    // Keyed rows are read first and the positional ones after, both into the same params.
    params.readKeyedRows(keyed);
    QList<int> bad;
    const int taken = params.readRows(values, &bad);
    if (!bad.isEmpty() && warning) {
        QStringList rows;
        // Numbers in `bad` are 1-based, so the value shown for row 3 is values.at(2).
        for (int n : bad)
            rows << QStringLiteral("%1 («%2»)").arg(n).arg(values.at(n - 1));
        *warning = QStringLiteral("Неверные значения параметров документа в строках %1: "
                                  "они пропущены, остальные параметры прочитаны.")
                       .arg(rows.join(QStringLiteral(", ")));
    }
    return taken;
}

void eachRow(SqliteDatabase &smeta, const std::function<void(const EstimateRow &)> &visit)
{
    // Cells come in rowSelect's order: grid column c is cells[c - colNumRasDoc] for colNumRasDoc
    // to colNamePrice, and the brigade factor is the column just after.
    const QString select = rowSelect(smeta,
                                     {"edras", "nameras", "edizm", "kolvo", "price", "summa",
                                      "idRas", "_id", "NamePrice", "KoefBrig"});
    // One row is filled in place: nothing of the file is held beyond it.
    EstimateRow e;
    // Every column of the range is written for every row, so no value of one row lingers into the
    // next; a NULL cell becomes a null QString.
    eachRowUtf8(smeta, select, [&](const QByteArrayView *cells, int) {
        for (int c = colNumRasDoc; c <= colNamePrice; ++c) {
            const QByteArrayView cell = cells[c - colNumRasDoc];
            e.cell(c) = cell.isNull() ? QString() : QString::fromUtf8(cell);
        }
        // Later code joins this name into statements as a table name.
        if (!isAllowedIdentifier(e.cell(colNamePrice), resourceTables()))
            e.cell(colNamePrice).clear();
        const QByteArrayView factor = cells[colNamePrice - colNumRasDoc + 1];
        e.brigadeFactor
            = BrigadeView::validFactor(factor.isNull() ? QString() : QString::fromUtf8(factor));
        visit(e);
    });
}

Expected<EstimateRowStore> readRowStore(SqliteDatabase &smeta, ReadProgress *progress)
{
    // Thrown from inside the callback to leave eachRowUtf8 when the user cancels; caught below and
    // returned as a cancelled outcome.
    struct Stopped
    {
    };
    const QString select = rowSelect(smeta,
                                     {"edras", "nameras", "edizm", "kolvo", "price", "summa",
                                      "idRas", "_id", "NamePrice", "KoefBrig"});
    EstimateRowStore store;
    if (progress) {
        // Counting first gives the progress total and lets the store reserve; reserve takes an
        // int, so a larger count is clamped to the int maximum.
        const qint64 total
            = smeta.scalar(QStringLiteral("SELECT count(*) FROM smeta")).toLongLong();
        progress->total = total;
        store.reserve(int(std::min<qint64>(total, std::numeric_limits<int>::max())));
    }
    // One array reused for every row.
    QByteArrayView fields[EstimateRowStore::FieldCount];
    // Kept outside the callback so the view put into fields still points at live bytes while
    // appendUtf8 runs.
    QByteArray factor;
    qint64 count = 0;
    try {
        eachRowUtf8(smeta, select, [&](const QByteArrayView *cells, int) {
            for (int c = colNumRasDoc; c <= colNamePrice; ++c)
                fields[c] = cells[c - colNumRasDoc];
            // Later code joins this name into statements as a table name.
            const QByteArrayView table = fields[colNamePrice];
            // An empty name is left as it is without the test; a name outside resourceTables()
            // becomes an empty view.
            if (!table.isEmpty()
                && !isAllowedIdentifier(QString::fromUtf8(table), resourceTables()))
                fields[colNamePrice] = QByteArrayView();
            const QByteArrayView k = cells[colNamePrice - colNumRasDoc + 1];
            // An empty or NULL factor stays empty; any other goes through validFactor.
            factor = k.isEmpty() ? QByteArray()
                                 : BrigadeView::validFactor(QString::fromUtf8(k)).toUtf8();
            fields[EstimateRowStore::FactorField] = factor;
            store.appendUtf8(fields);
            // The mask picks every 16384th row (0x3FFF is 16383), e.g. rows 16384 and 32768; only
            // there are progress updated and the cancel flag looked at, keeping the per-row cost
            // low.
            if (progress && (++count & 0x3FFF) == 0) {
                progress->done = count;
                if (progress->cancelled)
                    throw Stopped();
            }
        });
    } catch (const Stopped &) {
        return Outcome::cancelled();
    }
    // After a full read `done` is set to the exact count, which the periodic updates leave short
    // of.
    if (progress)
        progress->done = store.size();
    return store;
}

FileRows readRows(SqliteDatabase &smeta)
{
    FileRows out;
    // Without a progress object the read cannot be cancelled, so value() holds a store; read
    // errors still arrive as exceptions.
    out.rows = readRowStore(smeta).value().toList();
    return out;
}

NameValueList readKs2(SqliteDatabase &smeta)
{
    NameValueList out;
    const QueryResult r = smeta.query(QStringLiteral("SELECT name, value FROM ks2 WHERE 1"));
    // Rows in table order; names that repeat are kept as they are.
    for (const QStringList &row : r.rows)
        out.append({row.value(0), row.value(1)});
    return out;
}

void resetSchemes(LocalConnection &shema)
{
    // An empty scheme database is what a reset makes: kept as it is, so
    // that the next start finds it and writes nothing.
    if (!shema.file().isEmpty() && QFileInfo::exists(shema.file())) {
        // The test itself can fail on a damaged database; that case falls through to removal.
        try {
            SqliteDatabase &db = shema.db();
            if (db.tableExists(QStringLiteral("shema"))
                && db.query(QStringLiteral("SELECT 1 FROM shema LIMIT 1")).isEmpty())
                return;
        } catch (const Error &) {
            // A damaged one goes, as one with schemes does.
        }
    }
    // Closed before the removal, so the connection does not hold the file.
    shema.close();
    // A file without a name or not on disk needs no removal; one that cannot be removed stops the
    // caller with a storage error.
    if (!shema.file().isEmpty() && QFileInfo::exists(shema.file()) && !QFile::remove(shema.file()))
        throw Error(ErrorCode::Storage,
                    QStringLiteral("Не удалось удалить файл %1").arg(shema.file()));
}

int readRoomSchemes(SqliteDatabase &smeta, LocalConnection &shema)
{
    // Read from the document before the scheme database is reset, so a document without schemes
    // leaves it untouched and 0 is returned.
    QList<QStringList> rows;
    smeta.queryEach(QStringLiteral("SELECT number, name, stena, type, width, height, otkos, sill, "
                                   "bblock FROM shema WHERE 1"),
                    {}, [&rows](const QStringList &row) { rows << row; });
    if (rows.isEmpty())
        return 0;
    // Any schemes already there are replaced by the document's.
    resetSchemes(shema);
    QStringList statements;
    statements.reserve(rows.size());
    for (const QStringList &row : rows)
        statements << schemeInsert(row);
    runBatch(shema.db(), statements);
    return int(rows.size());
}

QString checkFile(const QString &path)
{
    return ReadOnlyFile(path).check();
}

void copyAtomically(SqliteDatabase &source, const QString &target, const FileRenamer &rename)
{
    // The temporary copy sits beside the file a link points to, so that the
    // rename stays on its file system and the link stays a link.
    const QFileInfo info(writeTargetOf(target));
    const QString folder = info.absolutePath();
    // Every failure names the target and then the reason.
    const auto fail = [&target](const QString &why) {
        return Error(ErrorCode::Storage,
                     QStringLiteral("Не удалось сохранить файл %1: %2").arg(target, why));
    };
    // The engine's texts do not say which of them it was.
    const auto cause = [&folder](const QString &otherwise) {
        // When the folder shows a problem of its own, that text replaces the one given.
        const QString problem = writeProblemIn(folder);
        return problem.isEmpty() ? otherwise : problem;
    };
    // A missing folder is reported before any file is created in it.
    if (!QFileInfo(folder).isDir())
        throw fail(QStringLiteral("папка %1 не существует").arg(folder));
    QString error;
    const QString tmp = temporaryIn(folder, info.fileName(), &error);
    if (tmp.isEmpty())
        throw fail(cause(QStringLiteral("нет доступа к папке %1 (%2)").arg(folder, error)));
    try {
        // The backup copies the whole database, so the temporary is a complete file before it is
        // checked.
        source.backupTo(tmp);
    } catch (const Error &e) {
        // Asked while the partial copy still takes the space it took.
        const QString why = cause(e.message());
        removeLeftover(tmp);
        throw fail(why);
    }
    // The checks of opening: a copy that would not open is never renamed over the target. The
    // temporary ReadOnlyFile dies at the end of this statement, closing its connection before the
    // rename.
    error = ReadOnlyFile(tmp).check();
    if (error.isEmpty()) {
        // With no renamer given, renameOver replaces the target and keeps its mode.
        const FileRenamer &doRename = rename ? rename : FileRenamer(renameOver);
        if (doRename(tmp, target, &error))
            return;
    }
    // Reached when the check or the rename failed; `error` holds why.
    removeLeftover(tmp);
    throw fail(error);
}

Outcome save(Databases &m, EstimateDocument &doc, const QString &target, const FileRenamer &rename)
{
    QStringList warnings;
    // The copy carries the target path, so the saved file's Afiles row names it, while doc itself
    // changes only once the file is written.
    EstimateDocument next = doc;
    next.filePath = target;
    try {
        writeDocument(m, next, &warnings);
        copyAtomically(m.estimate().db(), target, rename);
    } catch (const Error &e) {
        return Outcome::failed(e.message(), e.details());
    }
    // The file is saved from here on; recording the number below can only add a warning.
    doc.filePath = target;
    try {
        DocumentNumbers::recordNumber(m.parties().db(), doc.params.customer, doc.params.object,
                                      doc.params.kind, doc.params.number);
    } catch (const Error &e) {
        warnings << QStringLiteral("Номер документа не записан: %1").arg(e.message());
    }
    // Warnings from reading the parties and from recording the number come back together,
    // separated by "; ".
    if (!warnings.isEmpty())
        return Outcome::warning(warnings.join(QStringLiteral("; ")));
    return Outcome::ok();
}

PreparedFile::~PreparedFile()
{
    // An empty copy means there was none, or open has taken it.
    if (!copy.isEmpty())
        removeLeftover(copy);
}

// The moved-from object is left with an empty copy, so only one object ever removes the file.
PreparedFile::PreparedFile(PreparedFile &&other) noexcept
    : path(std::move(other.path)), copy(std::exchange(other.copy, QString())),
      reading(other.reading), rows(std::move(other.rows))
{ }

PreparedFile &PreparedFile::operator=(PreparedFile &&other) noexcept
{
    if (this != &other) {
        // This object's own copy is removed before it takes over the other's.
        if (!copy.isEmpty())
            removeLeftover(copy);
        path = std::move(other.path);
        copy = std::exchange(other.copy, QString());
        reading = other.reading;
        rows = std::move(other.rows);
    }
    return *this;
}

Expected<PreparedFile> prepare(const QString &working, const QString &path, RowReading rows,
                               ReadProgress *progress)
{
    PreparedFile prepared;
    prepared.path = path;
    prepared.reading = rows;
    {
        // The block ends this ReadOnlyFile, closing its connection and its scratch copy, before
        // the backup is read or used.
        ReadOnlyFile file(path);
        QString error = file.check();
        if (!error.isEmpty())
            return Outcome::failed(error);
        if (progress && progress->cancelled)
            return Outcome::cancelled();
        QString why;
        // The copy sits in the working database's folder, so open can rename it into place without
        // leaving that folder.
        prepared.copy
            = temporaryIn(QFileInfo(working).absolutePath(), QStringLiteral("smeta.db"), &why);
        if (prepared.copy.isEmpty())
            return Outcome::failed(
                QStringLiteral("Не удалось открыть файл %1: нет доступа к папке %2 (%3)")
                    .arg(path, QFileInfo(working).absolutePath(), why));
        // The working copy is made anew at every opening: its copy need not
        // wait for the disk.
        error = file.backupTo(prepared.copy, Durability::Rebuilt);
        // On this and every later failure return, prepared's destructor removes the temporary
        // copy.
        if (!error.isEmpty())
            return Outcome::failed(error);
    }
    if (rows == RowReading::Read) {
        try {
            SqliteDatabase copy;
            // Rows come from the copy, not from `path`, so they match what open will put in place.
            copy.openReadOnly(prepared.copy);
            Expected<EstimateRowStore> read = readRowStore(copy, progress);
            if (!read)
                return read.outcome();
            prepared.rows = std::move(read.value());
        } catch (const Error &e) {
            return Outcome::failed(
                QStringLiteral("Не удалось открыть файл %1 (%2)").arg(path, e.message()));
        }
    }
    // A cancel that came in while the rows were read still wins.
    if (progress && progress->cancelled)
        return Outcome::cancelled();
    return prepared;
}

Expected<OpenedFile> open(Databases &m, UndoJournal *journal, const QString &path,
                          const DocumentParams &base, RowReading rows)
{
    // No progress object here: this opening cannot be cancelled.
    Expected<PreparedFile> prepared = prepare(m.paths().estimateDb(), path, rows);
    if (!prepared)
        return prepared.outcome();
    return open(m, journal, std::move(prepared.value()), base);
}

Expected<OpenedFile> open(Databases &m, UndoJournal *journal, PreparedFile prepared,
                          const DocumentParams &base)
{
    OpenedFile r;
    // Every field starts from base, so a parameter the file lacks or that does not read keeps
    // base's value.
    r.params = base;
    const QString working = m.paths().estimateDb();
    const QString path = prepared.path;
    // The working connection is closed before its file is replaced.
    m.estimate().close();
    m.estimate().setFile(working);
    QString why;
    // Once this succeeds the previous working database is gone, even if the reads below fail; when
    // it fails, prepared still owns the copy and removes it.
    if (!replaceKeepingMode(prepared.copy, working, &why, false))
        return Outcome::failed(QStringLiteral("Не удалось открыть файл %1 (%2)").arg(path, why));
    // The temporary name no longer exists after the rename; clearing it keeps the destructor away
    // from it.
    prepared.copy.clear();
    r.rows = std::move(prepared.rows);

    try {
        // The previous document's journal and schemes must not reach this one.
        if (journal)
            journal->reset();
        // An Error from resetting the schemes ends up in readWarning like any read error.
        resetSchemes(m.roomSchemes());
        SqliteDatabase &smeta = m.estimate().db();
        r.paramRows = readParams(smeta, r.params, &r.readWarning);
        if (r.params.kind == DocumentKind::Ks2Act)
            r.ks2 = readKs2(smeta);
        r.schemeRows = readRoomSchemes(smeta, m.roomSchemes());
    } catch (const Error &e) {
        // Read errors do not fail the opening, since the file is already in place; they come back
        // as a warning, after any parameter warning on a new line.
        r.readWarning = r.readWarning.isEmpty() ? e.message()
                                                : r.readWarning + QLatin1Char('\n') + e.message();
    }
    return r;
}

} // namespace EstimateFile
} // namespace ruvo
