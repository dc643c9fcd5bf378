#include "core/catalogue/StarterCatalogue.h"

#include "core/catalogue/CatalogueEditing.h"
#include "core/common/CoreResources.h"
#include "core/data/IniFile.h"
#include "core/data/SettingsKeys.h"
#include "core/data/SqliteDatabase.h"

#include <QFile>

namespace ruvo::StarterCatalogue {

QList<CatalogueRow> parse(const QByteArray &csv)
{
    QList<CatalogueRow> rows;
    const QList<QByteArray> lines = csv.split('\n');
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
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning("Starter catalogue: %s", qPrintable(f.errorString()));
        return {};
    }
    return parse(f.readAll());
}

int loadOnce(SqliteDatabase &price, IniFile &ini)
{
    if (settings::starterCatalogueLoaded.read(ini))
        return 0;
    int loaded = 0;
    if (price.scalar(QStringLiteral("SELECT count(*) FROM price1")) == QLatin1String("0")) {
        QList<CatalogueRow> list = rows();
        CatalogueEditing::renumberRates(list);
        CatalogueEditing::writeRates(price, QStringLiteral("price1"), QStringLiteral("rub"),
                                        list);
        loaded = int(list.size());
    }
    settings::starterCatalogueLoaded.write(ini, true);
    return loaded;
}

} // namespace ruvo::StarterCatalogue
