/*
 * Sorts remote files into the filter kinds of the server file window by extension, and builds the
 * folder keys under which uploads are filed and listed. Each kind has a caption and an extension
 * list. remoteFileKindOf searches those lists in kRemoteFileKinds order. RemoteCustomerKeys
 * combines the customer name, the object text, the per-customer option and the address read from
 * the people database to choose a key, and remoteKeyText makes that key usable as a folder name.
 */
#include "core/online/RemoteFileKinds.h"

#include "core/parties/DocumentFolders.h"

#include <QFileInfo>

namespace ruvo {

QString remoteFileKindCaption(RemoteFileKind kind)
{
    switch (kind) {
    case RemoteFileKind::All:
        return QStringLiteral("Все");
    case RemoteFileKind::Estimates:
        return QStringLiteral("Сметы");
    case RemoteFileKind::Excel:
        return QStringLiteral("Excel");
    case RemoteFileKind::Text:
        return QStringLiteral("Текст");
    case RemoteFileKind::Archives:
        return QStringLiteral("Архивы ZIP, RAR");
    case RemoteFileKind::Databases:
        return QStringLiteral("Базы DB");
    case RemoteFileKind::Pictures:
        return QStringLiteral("Изображения");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

QStringList remoteFileKindTypes(RemoteFileKind kind)
{
    switch (kind) {
    case RemoteFileKind::All:
        return {};
    case RemoteFileKind::Estimates:
        return {QStringLiteral(".sim")};
    case RemoteFileKind::Excel:
        return {QStringLiteral(".xls"), QStringLiteral(".xlsx")};
    case RemoteFileKind::Text:
        return {QStringLiteral(".doc"), QStringLiteral(".docx"), QStringLiteral(".rtf"),
                QStringLiteral(".txt"), QStringLiteral(".pdf")};
    case RemoteFileKind::Archives:
        return {QStringLiteral(".zip"), QStringLiteral(".rar")};
    case RemoteFileKind::Databases:
        return {QStringLiteral(".db")};
    case RemoteFileKind::Pictures:
        return {QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".bmp"),
                QStringLiteral(".gif"), QStringLiteral(".png")};
    }
    return {};
}

RemoteFileKind remoteFileKindOf(const QString &type)
{
    // Lower-casing lets ".JPG" match ".jpg". All is skipped because its list is empty and it is
    // the fallback.
    const QString t = type.toLower();
    for (RemoteFileKind kind : kRemoteFileKinds) {
        if (kind != RemoteFileKind::All && remoteFileKindTypes(kind).contains(t))
            return kind;
    }
    return RemoteFileKind::All;
}

QString remoteFileType(const QString &fileName)
{
    // The suffix is what follows the last dot: "a.tar.gz" gives ".gz". A name without one, or
    // ending in a dot, gives an empty type.
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toLower();
}

QString remoteKeyText(const QString &text)
{
    QString s = text;
    for (QChar &c : s) {
        // Each of these characters is replaced one for one, so the length stays the same: "5/2"
        // becomes "5`2".
        if (QStringView(u"/\\\"|*?:<>").contains(c))
            c = QChar(0x60);
    }
    return s;
}

RemoteCustomerKeys RemoteCustomerKeys::read(SqliteDatabase &people, const QString &customer,
                                            const QString &object, bool perCustomerFolders)
{
    RemoteCustomerKeys keys;
    keys.customer = customer;
    keys.object = object;
    keys.perCustomerFolders = perCustomerFolders;
    const CustomerAddress found = CustomerAddress::read(people, customer);
    keys.customerFound = found.found;
    keys.customerAddress = found.address;
    return keys;
}

QString RemoteCustomerKeys::customerKey() const
{
    // For a customer found with an empty address, the object text is used, and when that is empty
    // too, the name.
    if (!customerFound)
        return customer;
    if (!customerAddress.isEmpty())
        return customerAddress;
    if (!object.isEmpty())
        return object;
    return customer;
}

QString RemoteCustomerKeys::uploadKey(const QString &type) const
{
    const RemoteFileKind kind = remoteFileKindOf(type);
    // Estimates and pictures are always filed by the customer key; other kinds only when
    // per-customer folders are on.
    if (perCustomerFolders || kind == RemoteFileKind::Estimates || kind == RemoteFileKind::Pictures)
        return remoteKeyText(customerKey());
    return remoteKeyText(customer);
}

QString RemoteCustomerKeys::filterKey() const
{
    // Unlike uploadKey, this result is trimmed and is not passed through remoteKeyText.
    return (perCustomerFolders ? customerKey() : customer).trimmed();
}

} // namespace ruvo
