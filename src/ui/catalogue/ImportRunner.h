#pragma once

#include "core/online/RemoteJob.h"

#include <QString>

class QWidget;

namespace ruvo {

class CatalogueStore;
class RateCatalogue;

// The spreadsheet imports as a window runs them: the file dialog, the
// question, the work off the window's thread behind a progress dialog that
// can stop it, and the messages. Local imports go into their target row by
// row in one transaction; the server's catalogue gets the file read whole.
// In companion mode the file is only handed to the companion manager.
namespace ImportRunner {

enum class Result {
    Unchanged, // declined, cancelled, refused or failed: the target is as it was
    Imported, // the target holds the file's rows: read it again
    HandedOver, // the companion manager was given the job
};

// Rate import into the catalogue of the tab shown (its brigade prices on the
// brigade view).
Result importRates(QWidget *parent, CatalogueStore &store, const RateCatalogue &catalogue,
                   bool companionMode);

// Materials import into `listTable` ("list1".."list3"); `currency` is the
// currency index the companion manager is told.
Result importMaterials(QWidget *parent, CatalogueStore &store, const QString &listTable,
                       bool companionMode, int currency);

// Rate import into the user's catalogue on the maker's server: the rates
// replace the remote table (resources stay behind), and "resurs_s" is emptied.
Result importRemoteRates(QWidget *parent, CatalogueStore &store, const RemoteServerConfig &server,
                         const QString &userId);

} // namespace ImportRunner
} // namespace ruvo
