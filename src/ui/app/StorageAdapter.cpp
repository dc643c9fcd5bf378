#include "ui/app/StorageAdapter.h"

#include "core/app/CatalogueStore.h"
#include "core/data/Databases.h"

namespace ruvo::StorageAdapter {

std::unique_ptr<CatalogueStore> catalogueStore(Databases &databases)
{
    return std::make_unique<CatalogueStore>(databases);
}

} // namespace ruvo::StorageAdapter
