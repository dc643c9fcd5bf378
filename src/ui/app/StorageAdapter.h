#pragma once

#include "core/app/CatalogueStore.h"

#include <memory>

class QWidget;

namespace ruvo {

class CashBookWindow;
class Databases;

// The one place where windows meet the working folder's databases: the core
// models a window is given are built here.

// "Касса" on the cash book of `databases`, its report handed to the companion
// application through them.
CashBookWindow *makeCashBookWindow(Databases &databases, QWidget *parent);

namespace StorageAdapter {

// What the catalogue panel and its dialogs read and write.
std::unique_ptr<CatalogueStore> catalogueStore(Databases &databases);

} // namespace StorageAdapter
} // namespace ruvo
