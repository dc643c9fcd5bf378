#pragma once

#include "core/app/AppSettings.h"
#include "core/app/OnlineSettings.h"

namespace ruvo {

class Databases;
class WorkPaths;

// The database part of the start-up, shared by the window and by
// `ruvo-smeta-cli init`. A first start in an empty folder leaves every folder,
// database and table in place; a later start creates nothing and keeps rows.
namespace Startup {

// Upgrades materials lists made by older versions: each list without
// "numpos" gets it, holding the row order, and the file is vacuumed.
// Returns true when it upgraded.
bool upgradeListNumpos(Databases &module);

struct Result
{
    StartupSettings settings;
    OnlineSettings online;
    bool listsUpgraded = false;
    int starterRates = 0; // rows of the starter catalogue loaded on this start
    int starterMaterials = 0; // rows of the starter materials list loaded on this start
    QString templateError; // a document template that could not be written
    // The cash book or its exchange file could not be opened; everything
    // else started.
    QString cashError;
};

// Folders, the materials-list upgrade probe, the settings store (read in
// start-up order), then the databases in start-up order: people and cash
// book, rate catalogue, the working copy opened and closed once, and the
// remaining local files (mobile exchange, room schemes, undo journal). A cash
// database that cannot be opened does not stop the start: see cashError.
Result run(Databases &module);

} // namespace Startup
} // namespace ruvo
