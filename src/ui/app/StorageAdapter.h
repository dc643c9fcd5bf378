#pragma once

#include "core/app/CatalogueStore.h"

#include <memory>

namespace ruvo {

class Databases;

// The one place in the windows' code that knows the working folder's
// databases: it builds the core models the windows are given.
namespace StorageAdapter {

// What the catalogue panel and its dialogs read and write.
std::unique_ptr<CatalogueStore> catalogueStore(Databases &databases);

} // namespace StorageAdapter
} // namespace ruvo
