#include "core/output/Ks2ActData.h"

#include "core/common/DateText.h"
#include "core/common/TextUtil.h"

#include <QHash>

namespace ruvo {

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

Ks2ActData::WorkType Ks2ActData::workTypeFrom(const QString &stored)
{
    return stored == workTypeItems().at(1) || stored == u"1" ? WorkType::Ground
                                                              : WorkType::Construction;
}

NameValueList Ks2ActData::toRows() const
{
    const QList<std::pair<const char *, QString>> values = {
        {"ComboBoxZakaz", customer},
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

Ks2ActData Ks2ActData::fromRows(const NameValueList &rows)
{
    QHash<QString, QString> v;
    for (const auto &[key, value] : rows)
        v.insert(key, value);
    const auto at = [&v](const char *key) { return v.value(QString::fromLatin1(key)); };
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

QString ks2GroundText(const QString &prefix, const QString &number,
                      const QString &contractNumber, const QString &invoiceNumber,
                      const QDate &invoiceDate)
{
    QString text = QStringLiteral("Смета № ");
    if (!prefix.isEmpty())
        text += prefix + u'-';
    text += number + QStringLiteral(", договор № ") + contractNumber + QStringLiteral(", счёт № ")
        + invoiceNumber + QStringLiteral(" от ") + longDateGenitive(invoiceDate);
    return text;
}

bool isKs2GroundText(const QString &name)
{
    return lowerText(name).contains(QStringLiteral("смета №"));
}

} // namespace ruvo
