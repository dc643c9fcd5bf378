/*
 * Works out where a customer's documents live below the documents folder and lists the estimate
 * files found there. The settings give FolderOptions and the people database gives a
 * CustomerAddress; customerLevels turns both into path levels. customerFolder joins those levels
 * onto the documents folder for the dialogs, while searchLevels and searchFolder walk the same
 * levels on disk and tolerate levels that are missing. ensureFolder creates a folder together with
 * its Picture subfolder, and estimateFiles lists the *.sim files of one folder.
 */
#include "core/parties/DocumentFolders.h"

#include "core/common/SafePath.h"
#include "core/common/SqlText.h"
#include "core/common/TextUtil.h"
#include "core/data/SqliteDatabase.h"
#include "core/parties/CustomerName.h"
#include "core/parties/PartyNames.h"
#include "core/settings/SettingsKeys.h"

#include <QDir>
#include <QFileInfo>

namespace ruvo {

FolderOptions FolderOptions::read(IniFile &ini)
{
    FolderOptions o;
    o.perCustomer = settings::perCustomerFolders.read(ini);
    o.detailAddress = settings::folderByAddress.read(ini);
    o.region = settings::folderByRegion.read(ini);
    o.area = settings::folderByArea.read(ini);
    o.city = settings::folderByCity.read(ini);
    o.street = settings::folderByStreet.read(ini);
    o.house = settings::folderByHouse.read(ini);
    o.apartment = settings::folderByApartment.read(ini);
    return o;
}

CustomerAddress CustomerAddress::read(SqliteDatabase &people, const QString &customer)
{
    CustomerAddress a;
    // The typed customer text is resolved to a registry name first; an unresolved name or a
    // missing row leaves found false and every part empty.
    const QString name = CustomerName::resolve(people, customer);
    if (name.isEmpty())
        return a;
    const QueryResult r = PartyNames::firstNamed(people, QStringLiteral("customer"),
                                                 {{QStringLiteral("fio"), name}});
    if (r.isEmpty())
        return a;
    a.found = true;
    a.address = r.value(0, QStringLiteral("address"));
    a.region = r.value(0, QStringLiteral("Region"));
    a.area = r.value(0, QStringLiteral("Area"));
    a.city = r.value(0, QStringLiteral("City"));
    a.street = r.value(0, QStringLiteral("Street"));
    a.house = r.value(0, QStringLiteral("House"));
    a.apartment = r.value(0, QStringLiteral("numroom"));
    return a;
}

namespace DocumentFolders {

QStringList customerLevels(const CustomerAddress &c, const QString &object, const FolderOptions &o)
{
    QStringList levels;
    const auto add = [&levels](const QString &text) {
        const QString level = safePathComponent(text);
        if (!level.isEmpty())
            levels << level;
    };
    // With per-customer folders off there are no levels, so callers stay in the documents folder.
    if (!o.perCustomer)
        return levels;
    if (o.detailAddress) {
        if (!c.found)
            return levels;
        // The trailing dots of "обл." and "р-он." go, as the folders are
        // named without them.
        const struct
        {
            bool on;
            const QString &value;
            const char16_t *before;
            const char16_t *after;
        } parts[] = {{o.region, c.region, u"", u" обл."}, {o.area, c.area, u"", u" р-он."},
                     {o.city, c.city, u"г.", u""},        {o.street, c.street, u"ул. ", u""},
                     {o.house, c.house, u"д.", u""},      {o.apartment, c.apartment, u"кв.", u""}};
        // Each ticked, non-blank part becomes one level with its prefix or suffix, in the fixed
        // order region, area, city, street, house, apartment; e.g. city "Тула" and house "5" give
        // "г.Тула" then "д.5".
        for (const auto &p : parts) {
            if (p.on && !trimLow(p.value).isEmpty())
                add(QString::fromUtf16(p.before) + p.value + QString::fromUtf16(p.after));
        }
        return levels;
    }
    if (!c.found)
        return levels;
    // Without address parts the single level is the free-text address, or the object name when the
    // address is blank.
    add(!trimLow(c.address).isEmpty() ? c.address : object);
    return levels;
}

QString customerFolder(SqliteDatabase &people, const QString &documentsFolder,
                       const QString &customer, const QString &object, const FolderOptions &o)
{
    // A blank customer, like per-customer folders switched off, leaves the documents folder
    // unchanged.
    if (!o.perCustomer || trimLow(customer).isEmpty())
        return QDir::cleanPath(documentsFolder);
    const QStringList levels = customerLevels(CustomerAddress::read(people, customer), object, o);
    QString folder = QDir::cleanPath(documentsFolder);
    for (const QString &level : levels)
        folder += QLatin1Char('/') + level;
    return folder;
}

QString pictureFolder(const QString &folder)
{
    return QDir::cleanPath(folder) + QStringLiteral("/Picture");
}

bool ensureFolder(const QString &folder, QString *error)
{
    // mkpath on the Picture path also creates the folder and its missing parents; an existing
    // folder is accepted as is, without checking for Picture.
    if (QDir(folder).exists() || QDir().mkpath(pictureFolder(folder)))
        return true;
    if (error)
        *error = QStringLiteral("Не удалось создать папку %1").arg(folder);
    return false;
}

QString searchFolder(const QString &documentsFolder, const QStringList &levels, bool *reached)
{
    QString folder = QDir::cleanPath(documentsFolder);
    if (reached)
        *reached = false;
    if (!QDir(folder).exists())
        return QString();
    // With no levels the documents folder is itself the last level, so reached comes out true.
    bool inLast = levels.isEmpty();
    for (const QString &level : levels) {
        const QString below = folder + QLatin1Char('/') + level;
        // inLast is overwritten at each step, so reached only tells whether the last level
        // existed: for levels A, B, C with only A and A/C on disk, the walk ends in A/C and
        // reports reached.
        inLast = QDir(below).exists();
        if (inLast)
            folder = below;
    }
    if (reached)
        *reached = inLast;
    return folder;
}

QStringList searchLevels(SqliteDatabase &people, const QString &documentsFolder,
                         const QString &customer, const QString &object, const FolderOptions &o)
{
    const CustomerAddress address = CustomerAddress::read(people, customer);
    if (!address.found)
        return {};
    // Address-based levels do not depend on the object, so one candidate is enough.
    if (o.detailAddress || !trimLow(address.address).isEmpty())
        return customerLevels(address, object, o);
    // The candidates are the given object, then the customer's objects in table order, each in
    // shown form and listed once.
    QStringList objects;
    if (!trimLow(object).isEmpty())
        objects << object;
    people.queryEach(QStringLiteral("SELECT object FROM object WHERE fio=? ORDER BY _id"),
                     {CustomerName::resolve(people, customer)}, [&objects](const QStringList &row) {
                         const QString name = shownName(row.value(0));
                         if (!objects.contains(name))
                             objects << name;
                     });
    QStringList first;
    for (const QString &name : std::as_const(objects)) {
        const QStringList levels = customerLevels(address, name, o);
        bool reached = false;
        searchFolder(documentsFolder, levels, &reached);
        if (reached)
            return levels;
        if (first.isEmpty())
            first = levels;
    }
    // When no candidate folder exists, the levels of the first candidate are offered; the result
    // is empty when there was no candidate at all.
    return first;
}

QList<FoundDocument> estimateFiles(const QString &folder)
{
    QList<FoundDocument> found;
    // An empty path is refused here because QDir would otherwise take it as the current directory.
    if (folder.isEmpty())
        return found;
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QStringLiteral("*.sim")}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files)
        found.append({file.absoluteFilePath(), file.lastModified()});
    return found;
}

} // namespace DocumentFolders
} // namespace ruvo
