/*
 * Converts a KS-2 act's fields to and from name/value rows keyed by the window's control names,
 * and builds the act shown for a document by merging a stored act with the document's data and,
 * when given, the party registers. ks2ActOfDocument parses the rows, uses the requested work type
 * for an act with no rows, and hands the result to ks2ActForDocument. That function fills in
 * missing dates, always takes the estimate value, then takes the customer, its site and the
 * contractor in that order. A party judged the same as the stored one only fills fields that are
 * blank, so hand edits survive; a different party replaces its fields. A ground-type act whose
 * work name lacks the ground text gets one built from the document's numbers.
 */
#include "core/output/Ks2ActData.h"

#include "core/common/DateText.h"
#include "core/common/TextUtil.h"
#include "core/parties/PartyNames.h"

#include <QHash>

namespace ruvo {

// Index 0 is the construction text and index 1 the ground text; workTypeText and workTypeFrom both
// rely on this order.
const QStringList &Ks2ActData::workTypeItems()
{
    static const QStringList items {QStringLiteral("Наименование стройки"),
                                    QStringLiteral("Основание")};
    return items;
}

QString Ks2ActData::workTypeText(WorkType type)
{
    return workTypeItems().at(type == WorkType::Ground ? 1 : 0);
}

// Either the ground text or "1" gives Ground; anything else, an empty or missing value included,
// gives Construction.
Ks2ActData::WorkType Ks2ActData::workTypeFrom(const QString &stored)
{
    return stored == workTypeItems().at(1) || stored == u"1" ? WorkType::Ground
                                                             : WorkType::Construction;
}

// The keys are the window's control names in a fixed order. Dates are stored as short text and
// organisations as "-1" or "0".
NameValueList Ks2ActData::toRows() const
{
    const QList<std::pair<const char *, QString>> values
        = {{"ComboBoxZakaz", customer},
           {"ZEditAddress", customerAddress},
           {"ZEditPhone", customerPhone},
           {"ZEditFax", customerFax},
           {"ComboBoxPodryad", contractor},
           {"PEditAddress", contractorAddress},
           {"PEditPhone", contractorPhone},
           {"PEditFax", contractorFax},
           {"ComboBoxTypeWork", workTypeText(workType)},
           {"EditNameWork", workName},
           {"AddressWork", workAddress},
           {"ComboBoxObject", object},
           {"EditNumDoc", contractNumber},
           {"DateEditContract", shortDate(contractDate)},
           {"EditSumSmet", estimateValue},
           {"EditSdal", handedBy},
           {"EditDolSdal", handedByPosition},
           {"EditPrinal", acceptedBy},
           {"EditDolPrinal", acceptedByPosition},
           {"EditNumKv", apartment},
           {"DateEditPeriodS", shortDate(periodFrom)},
           {"DateEditPeriodPo", shortDate(periodTo)},
           {"RadioButton1", organisations ? QStringLiteral("-1") : QStringLiteral("0")},
           {"SummaWord", amountInWords}};
    NameValueList rows;
    for (const auto &[key, value] : values)
        rows.append({QString::fromLatin1(key), value});
    return rows;
}

// For a repeated key the last row wins, since insert replaces. A missing key reads as an empty
// string.
Ks2ActData Ks2ActData::fromRows(const NameValueList &rows)
{
    QHash<QString, QString> v;
    for (const auto &[key, value] : rows)
        v.insert(key, value);
    const auto at = [&v](const char *key) {
        return v.value(QString::fromLatin1(key));
    };
    Ks2ActData d;
    d.customer = at("ComboBoxZakaz");
    d.customerAddress = at("ZEditAddress");
    d.customerPhone = at("ZEditPhone");
    d.customerFax = at("ZEditFax");
    d.contractor = at("ComboBoxPodryad");
    d.contractorAddress = at("PEditAddress");
    d.contractorPhone = at("PEditPhone");
    d.contractorFax = at("PEditFax");
    d.workType = workTypeFrom(at("ComboBoxTypeWork"));
    d.workName = at("EditNameWork");
    d.workAddress = at("AddressWork");
    d.object = at("ComboBoxObject");
    d.contractNumber = at("EditNumDoc");
    d.contractDate = parseShortDate(at("DateEditContract"));
    d.estimateValue = at("EditSumSmet");
    d.handedBy = at("EditSdal");
    d.handedByPosition = at("EditDolSdal");
    d.acceptedBy = at("EditPrinal");
    d.acceptedByPosition = at("EditDolPrinal");
    d.apartment = at("EditNumKv");
    d.periodFrom = parseShortDate(at("DateEditPeriodS"));
    d.periodTo = parseShortDate(at("DateEditPeriodPo"));
    // A file without the row means organisations, the window's default.
    d.organisations = at("RadioButton1") != u"0";
    d.amountInWords = at("SummaWord");
    return d;
}

// Copies the other act's estimate value and amount in words into this copy, so the comparison
// ignores those two fields, which change with the estimate, and checks all the rest.
bool Ks2ActData::sameActAs(const Ks2ActData &other) const
{
    Ks2ActData a = *this;
    Ks2ActData b = other;
    a.estimateValue = b.estimateValue;
    a.amountInWords = b.amountInWords;
    return a == b;
}

namespace {

// A field holding only whitespace counts as empty and is replaced.
void fillEmpty(QString &field, const QString &value)
{
    if (field.trimmed().isEmpty())
        field = value;
}

} // namespace

// Sameness is judged before the name is overwritten. A different customer replaces all five
// fields, with empty values when the register had none. The same customer found in the register
// only fills blanks, and one not found changes nothing else.
void takeKs2Customer(Ks2ActData &act, const Ks2Customer &c)
{
    const bool same = PartyNames::same(act.customer, c.name);
    act.customer = c.name;
    if (!same) {
        act.customerAddress = c.address;
        act.customerPhone = c.phone;
        act.customerFax = c.fax;
        act.acceptedByPosition = c.position;
        act.apartment = c.apartment;
        return;
    }
    if (!c.found)
        return;
    fillEmpty(act.customerAddress, c.address);
    fillEmpty(act.customerPhone, c.phone);
    fillEmpty(act.customerFax, c.fax);
    fillEmpty(act.acceptedByPosition, c.position);
    fillEmpty(act.apartment, c.apartment);
}

// Whether the contractor is the same is decided by the caller, which can also ask the register
// about the other name.
void takeKs2Contractor(Ks2ActData &act, const Ks2Contractor &c, bool same)
{
    if (!same) {
        act.contractor = c.shownName;
        act.contractorPhone = c.phone;
        act.contractorAddress = c.address;
        act.contractorFax = c.fax;
        return;
    }
    // The act may name it by its other name on purpose.
    fillEmpty(act.contractor, c.shownName);
    if (!c.found)
        return;
    fillEmpty(act.contractorPhone, c.phone);
    fillEmpty(act.contractorAddress, c.address);
    fillEmpty(act.contractorFax, c.fax);
}

Ks2ActData ks2ActForDocument(const Ks2ActData &stored, const Ks2ActOpening &doc,
                             Ks2Parties *registers)
{
    // Dates default to the document date only when the stored ones are invalid. The estimate value
    // always comes from the document, and the object only when the document names one.
    Ks2ActData act = stored;
    if (!act.contractDate.isValid())
        act.contractDate = doc.documentDate;
    if (!act.periodFrom.isValid())
        act.periodFrom = doc.documentDate;
    if (!act.periodTo.isValid())
        act.periodTo = doc.documentDate;
    act.estimateValue = doc.estimateValue;
    if (!doc.object.isEmpty())
        act.object = doc.object;

    Ks2Customer customer;
    // The picker text up to its first comma, trimmed, is the name; the register is asked only when
    // registers are given and the name is not empty.
    customer.name = upToFirstComma(doc.customer).trimmed();
    if (registers && !customer.name.isEmpty())
        customer = registers->customer(customer.name);
    // Compared with the stored act, not with act, whose customer takeKs2Customer is about to
    // replace.
    const bool sameCustomer = PartyNames::same(stored.customer, customer.name);
    takeKs2Customer(act, customer);
    if (act.object.isEmpty())
        act.object = customer.firstObject;
    // A site is looked up only for a construction act whose customer was found and whose object is
    // known.
    if (registers && customer.found && !act.object.isEmpty()
        && act.workType == Ks2ActData::WorkType::Construction) {
        const Ks2Site site = registers->site(customer.name, act.object);
        // Hand-edited work name and address are kept only when both the customer and the object
        // are unchanged; otherwise the site's values replace them.
        if (site.found && sameCustomer && PartyNames::same(act.object, stored.object)) {
            fillEmpty(act.workName, site.name);
            fillEmpty(act.workAddress, site.address);
        } else if (site.found) {
            act.workName = site.name;
            act.workAddress = site.address;
        }
    }

    Ks2Contractor contractor;
    contractor.shownName = upToFirstComma(doc.contractor).trimmed();
    bool sameContractor = PartyNames::same(stored.contractor, contractor.shownName);
    if (registers && !contractor.shownName.isEmpty()) {
        const QString name = contractor.shownName;
        contractor = registers->contractor(name);
        sameContractor = sameContractor || registers->sameContractor(stored.contractor, name);
    }
    takeKs2Contractor(act, contractor, sameContractor);
    return act;
}

Ks2ActData ks2ActOfDocument(const NameValueList &rows, const Ks2ActOpening &document,
                            Ks2ActData::WorkType newActWorkType, Ks2Parties *registers)
{
    Ks2ActData stored = Ks2ActData::fromRows(rows);
    // An act with no stored rows takes newActWorkType, since fromRows would give Construction.
    if (rows.isEmpty())
        stored.workType = newActWorkType;
    Ks2ActData act = ks2ActForDocument(stored, document, registers);
    // An existing ground text is kept; otherwise it is built, using the invoice date, or the
    // document date when that is invalid.
    if (act.workType == Ks2ActData::WorkType::Ground && !isKs2GroundText(act.workName))
        act.workName = ks2GroundText(document.number, act.contractNumber, document.invoiceNumber,
                                     document.invoiceDate.isValid() ? document.invoiceDate
                                                                    : document.documentDate);
    return act;
}

QString ks2GroundText(const DocumentNumber &number, const QString &contractNumber,
                      const QString &invoiceNumber, const QDate &invoiceDate)
{
    // For contract "12" and invoice "7" the text reads "Смета № " plus the dashed number, then ",
    // договор № 12, счёт № 7 от " and the date in the genitive.
    QString text = QStringLiteral("Смета № ") + number.dashed();
    text += QStringLiteral(", договор № ") + contractNumber + QStringLiteral(", счёт № ")
        + invoiceNumber + QStringLiteral(" от ") + longDateGenitive(invoiceDate);
    return text;
}

bool isKs2GroundText(const QString &name)
{
    // Lowercases before the search, so a capitalised "Смета №" at the start of the built text
    // still matches.
    return lowerText(name).contains(QStringLiteral("смета №"));
}

} // namespace ruvo
