/*
 * Ships a starter rate catalogue and its resources as two CSV resources and loads them into
 * "price1" and "resurs1" on first use. Both parsers skip the header line and any line with too few
 * ";" fields. loadOnce() renumbers the rates, gives them keys 1..n and maps each rate number to
 * its key, so each starter resource is stored under the key of the rate bearing its number. The
 * settings flag is written after every call that gets past it, whether rows were loaded or not.
 */
#include "core/catalogue/StarterCatalogue.h"

#include "core/catalogue/CatalogueEditing.h"
#include "core/common/CoreResources.h"
#include "core/data/SqliteDatabase.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"

#include <QFile>
#include <QHash>

namespace ruvo::StarterCatalogue {

QList<CatalogueRow> parse(const QByteArray &csv)
{
    QList<CatalogueRow> rows;
    const QList<QByteArray> lines = csv.split('\n');
    // Index 0 is the header. Fields past the fourth are ignored.
    for (int i = 1; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const QStringList f = QString::fromUtf8(line).split(QLatin1Char(';'));
        if (f.size() < 4)
            continue;
        CatalogueRow row;
        row.edras = f.at(0).trimmed();
        row.nameras = f.at(1).trimmed();
        row.edizm = f.at(2).trimmed();
        row.price = f.at(3).trimmed();
        rows << row;
    }
    return rows;
}

QList<CatalogueRow> rows()
{
    initCoreResources();
    QFile f(QStringLiteral(":/catalogue/starter-rates.csv"));
    // A missing resource gives a warning and an empty list, not an exception.
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning("Starter catalogue: %s", qPrintable(f.errorString()));
        return {};
    }
    return parse(f.readAll());
}

QList<StarterResource> parseResources(const QByteArray &csv)
{
    QList<StarterResource> out;
    const QList<QByteArray> lines = csv.split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        // The whole line is trimmed, which drops a trailing "\r"; a blank line gives one field and
        // is skipped.
        const QStringList f = QString::fromUtf8(lines.at(i)).trimmed().split(QLatin1Char(';'));
        if (f.size() < 5)
            continue;
        out.append({f.at(0).trimmed(), f.at(1).trimmed(), f.at(2).trimmed(), f.at(3).trimmed(),
                    f.at(4).trimmed()});
    }
    return out;
}

QList<StarterResource> resources()
{
    initCoreResources();
    QFile f(QStringLiteral(":/catalogue/starter-resources.csv"));
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning("Starter resources: %s", qPrintable(f.errorString()));
        return {};
    }
    return parseResources(f.readAll());
}

int loadOnce(SqliteDatabase &price, IniFile &ini)
{
    // Once the flag is set nothing is read or written.
    if (settings::starterCatalogueLoaded.read(ini))
        return 0;
    int loaded = 0;
    // scalar() returns text, so the count is compared with "0".
    if (price.scalar(QStringLiteral("SELECT count(*) FROM price1")) == QLatin1String("0")) {
        QList<CatalogueRow> list = rows();
        // The key map is built from the numbers renumberRates() leaves in edras, so a resource's
        // rate number must match that numbering.
        CatalogueEditing::renumberRates(list);
        // Keys 1..n in catalogue order, as an imported catalogue has them:
        // the resources find their rates by these.
        QHash<QString, QString> keyOfNumber;
        for (qsizetype i = 0; i < list.size(); ++i) {
            list[i].rec = QString::number(i + 1);
            keyOfNumber.insert(list.at(i).edras, list.at(i).rec);
        }
        CatalogueEditing::writeRates(price, QStringLiteral("price1"), QStringLiteral("rub"), list);
        // The transaction covers the resource inserts only; the rates were written before it.
        Transaction t(price);
        // Resources are added only into an empty "resurs1"; otherwise the rates are loaded without
        // them.
        if (price.scalar(QStringLiteral("SELECT count(*) FROM resurs1")) == QLatin1String("0")) {
            for (const StarterResource &r : resources()) {
                const QString key = keyOfNumber.value(r.rateNumber);
                // A resource whose number names no starter rate is skipped.
                if (key.isEmpty())
                    continue;
                price.exec(QStringLiteral("INSERT INTO resurs1 (ras, name, edizm, norma, cena) "
                                          "values(?,?,?,?,?)"),
                           {key, r.name, r.unit, r.norm, r.price});
            }
        }
        t.commit();
        // The count is of rates; resources are not counted.
        loaded = int(list.size());
    }
    // The flag is written even when "price1" was not empty, so a catalogue cleared later is not
    // refilled.
    settings::starterCatalogueLoaded.write(ini, true);
    return loaded;
}

} // namespace ruvo::StarterCatalogue
