#include "ui/app/StorageAdapter.h"

#include "core/app/CatalogueStore.h"
#include "core/app/MobileCashLink.h"
#include "core/cash/CashBookModel.h"
#include "core/data/Databases.h"
#include "core/output/CompanionJob.h"
#include "ui/cash/CashBookWindow.h"
#include "ui/output/CompanionHandover.h"

namespace ruvo {

CashBookWindow *makeCashBookWindow(Databases &databases, QWidget *parent)
{
    auto *window = new CashBookWindow(std::make_unique<CashBookModel>(databases),
                                      std::make_unique<MobileCashLink>(databases), parent);
    window->setCompanionHandover([&databases](QWidget *from, const CompanionJobRow &job) {
        handToCompanion(from, databases, job);
    });
    return window;
}

std::unique_ptr<CatalogueStore> StorageAdapter::catalogueStore(Databases &databases)
{
    return std::make_unique<CatalogueStore>(databases);
}

} // namespace ruvo
