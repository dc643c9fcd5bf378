/*
 * Builds the one value an export sheet is filled from: exportDocumentFrom copies the document
 * parameters and grid rows, reads the coefficient set and every materials row from the working
 * copy `db`, and fills in the customer's and contractor's contact and legal lines. Party lookups
 * try the registry databases first and fall back to the party copies kept in the document file.
 * The fields brigade, brigadeRows, wordList and resources are not set here and keep their defaults
 * for the caller to set. resourcesFrom returns a separate closure over a catalogue database that
 * turns a resource table and a rate key into ExportResource rows.
 */
#include "core/output/ExportDocumentBuilder.h"

#include "core/coefficients/CoefficientSet.h"
#include "core/common/NumberText.h"
#include "core/common/TextUtil.h"
#include "core/data/SqliteDatabase.h"
#include "core/output/LocalSheetLayout.h"
#include "core/parties/CustomerName.h"
#include "core/parties/PartyNames.h"

namespace ruvo {

namespace {

// The names a picker's text may stand for: the whole text, then the part
// before its first comma (the rest may be an address or the legal data).
QStringList candidateNames(const QString &shown)
{
    // The whole picker text comes first, so an exact stored name wins over the shorter head. For
    // "A, B" the list is the trimLow forms of "A, B" and then "A"; a text without a comma gives
    // one name, because the duplicate head is not added.
    QStringList names {trimLow(shown)};
    const QString head = trimLow(upToFirstComma(shown));
    if (head != names.first())
        names << head;
    // A first name whose PartyNames key is empty clears the list, so the callers look nothing up
    // and leave the party fields untouched.
    if (PartyNames::key(names.first()).isEmpty())
        names.clear();
    return names;
}

// The first row of `table` whose `column` holds one of `names`. Files of
// older versions may lack the table or the column; their parties are then
// simply unknown.
QueryResult firstFound(SqliteDatabase &db, const QString &table, const QString &column,
                       const QStringList &names)
{
    // Names are tried in list order and the first non-empty result wins; when no name matches, an
    // empty result is returned.
    for (const QString &name : names) {
        QueryResult r = PartyNames::firstNamed(db, table, {{column, name}});
        if (!r.isEmpty())
            return r;
    }
    return {};
}

// Customer candidates come from CustomerName::candidates, not candidateNames. The registry's
// "customer" table is searched before the file's "Customer" copy. When neither knows the name,
// phone, e-mail and legal line stay as they were.
void fillCustomer(ExportDocument &d, SqliteDatabase &document, const PartyRegistry &registry)
{
    const QStringList names = CustomerName::candidates(d.customer);
    if (names.isEmpty())
        return;
    QueryResult c;
    if (registry.people)
        c = firstFound(*registry.people, QStringLiteral("customer"), QStringLiteral("fio"), names);
    if (c.isEmpty())
        c = firstFound(document, QStringLiteral("Customer"), QStringLiteral("fio"), names);
    if (c.isEmpty())
        return;
    d.customerPhone = c.value(0, QStringLiteral("phone"));
    // Only the e-mail goes through trimLow; the phone and the legal line are stored as read.
    d.customerEmail = trimLow(c.value(0, QStringLiteral("email")));
    d.customerLegal = c.value(0, QStringLiteral("note"));
}

// The contractor's legal line lives apart from its name: in the registry it is the "note" of the
// cash database's requisite row whose id equals the contractor's id, and in the file it is the
// "note" of the Requisite row with that name.
void fillContractor(ExportDocument &d, SqliteDatabase &document, const PartyRegistry &registry)
{
    const QStringList names = candidateNames(d.contractor);
    if (names.isEmpty())
        return;
    if (registry.people) {
        const QueryResult c = firstFound(*registry.people, QStringLiteral("contractor"),
                                         QStringLiteral("shotname"), names);
        if (!c.isEmpty()) {
            if (registry.cash) {
                const QueryResult q
                    = registry.cash->query(QStringLiteral("SELECT * FROM requisite WHERE id=?"),
                                           {c.value(0, QStringLiteral("id"))});
                d.contractorLegal = q.value(0, QStringLiteral("note"));
            }
            // Once the registry knows the contractor, the file's copy is never consulted, even
            // when there is no cash database and the legal line stays empty.
            return;
        }
    }
    d.contractorLegal
        = firstFound(document, QStringLiteral("Requisite"), QStringLiteral("name"), names)
              .value(0, QStringLiteral("note"));
}

} // namespace

ExportDocument exportDocumentFrom(const DocumentParams &p, const QList<EstimateRow> &rows,
                                  SqliteDatabase &db, const HeadingTexts &headings,
                                  const PartyRegistry &registry)
{
    ExportDocument d;
    d.kind = p.kind;
    // Only an estimate keeps its chosen template; acts and KS-2 acts are always laid out with the
    // own template.
    d.templateKind = d.kind == DocumentKind::Estimate ? p.templateKind : DocumentTemplate::Own;
    d.numberPrefix = p.numberPrefix;
    d.number = p.number;
    d.date = p.date;
    d.headings = headings;
    d.totalLabel = EstimateTotals::totalLabel(d.kind);
    d.currency = AmountInWords::currencyAt(p.currency);
    d.customer = p.customer;
    d.customerAddLegal = p.customerLegalData;
    d.object = p.object;
    d.contractor = p.contractor;
    d.contractorAddLegal = p.contractorLegalData;
    // The party lookups read d.customer and d.contractor, so they must run after those fields are
    // set.
    fillCustomer(d, db, registry);
    fillContractor(d, db, registry);
    d.nameOfWorks = p.nameOfWorks;
    d.rows = rows;
    d.koef = CoefficientSet::readAll(db);
    // "WHERE 1" selects every row; the materials keep the table's row order.
    const QueryResult m = db.query(QStringLiteral("SELECT * FROM materials WHERE 1"));
    for (qsizetype i = 0; i < m.size(); ++i) {
        d.materials.append(
            {m.value(i, QStringLiteral("_id")), m.value(i, QStringLiteral("namemat")),
             m.value(i, QStringLiteral("edizm")), m.value(i, QStringLiteral("kolvo")),
             m.value(i, QStringLiteral("price")), m.value(i, QStringLiteral("summa")),
             m.value(i, QStringLiteral("note")) == u"z"});
    }
    d.amounts = p.amounts();
    d.advanceComment = p.advanceComment;
    d.liftPrice = p.liftPrice;
    d.liftQuantity = p.liftQuantity;
    d.liftFloors = p.liftFloors;
    d.liftUnit = p.liftUnit;
    d.purchasePercent = p.purchasePercent;
    d.purchaseAuto = p.purchaseAuto;
    // The receipts amount is kept as a label text with two decimals, not as a number.
    d.receiptsLabel = formatFixed(p.receipts, 2);
    d.incomeComment = p.incomeComment;
    d.wagesComment = p.wagesComment;
    d.otherComment = p.otherComment;
    d.commentOn = p.generalCommentOn;
    d.comment = p.generalComment;
    d.compiledBy = {p.compiledByOn, p.compiledBy};
    d.checkedBy = {p.checkedByOn, p.checkedBy};
    d.totalInWords = p.totalInWords;
    return d;
}

// The closure holds its own copy of the shared pointer, so the catalogue outlives the caller's
// reference for as long as the lookup exists.
ResourceLookup resourcesFrom(std::shared_ptr<SqliteDatabase> catalogue)
{
    return [catalogue](const QString &table, const QString &key) {
        QList<ExportResource> list;
        // The table name comes from the file: only known resource tables.
        if (!catalogue || !isResourceTable(table) || !catalogue->tableExists(table))
            return list;
        // A table name cannot be a bound parameter, so it is pasted into the SQL only after the
        // checks above; the rate key is bound. A null catalogue, an unknown table name or a
        // missing table yields an empty list.
        const QueryResult q = catalogue->query(
            QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ras=?"), {key});
        for (qsizetype i = 0; i < q.size(); ++i)
            list.append({q.value(i, QStringLiteral("name")), q.value(i, QStringLiteral("edizm")),
                         q.value(i, QStringLiteral("cena")), q.value(i, QStringLiteral("norma"))});
        return list;
    };
}

} // namespace ruvo
