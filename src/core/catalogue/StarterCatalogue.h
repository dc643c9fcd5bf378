#pragma once

#include "core/catalogue/CatalogueRow.h"

#include <QList>

namespace ruvo {

class IniFile;
class SqliteDatabase;

// The rate catalogue a new user finds in "Мои расценки" on the first start.
namespace StarterCatalogue {

// Parses the shipped list ("edras;nameras;edizm;rub" lines after a header).
QList<CatalogueRow> parse(const QByteArray &csv);
// The shipped rows.
QList<CatalogueRow> rows();

// A resource of a shipped rate, by the rate's number.
struct StarterResource
{
    QString rateNumber;
    QString name;
    QString unit;
    QString norm;
    QString price;
};
// "rate;name;unit;norm;price" lines after a header.
QList<StarterResource> parseResources(const QByteArray &csv);
QList<StarterResource> resources();

// Loads the shipped rows (keys 1..n, with the shipped resources of the rates
// that use materials) into "price1" once per installation, and only when
// it is empty: a catalogue the user has (or has cleared on purpose) is never
// touched. The settings key "Param"/"StarterCatalogue" remembers it. Returns
// the number of rows loaded.
int loadOnce(SqliteDatabase &price, IniFile &ini);

} // namespace StarterCatalogue
} // namespace ruvo
