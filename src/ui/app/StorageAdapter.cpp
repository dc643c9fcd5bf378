#include "ui/app/StorageAdapter.h"

#include "core/data/Databases.h"
#include "core/online/ServerFilesDatabases.h"
#include "core/output/OutputRegisters.h"
#include "core/parties/PartyRegisters.h"
#include "core/rooms/RoomSchemes.h"
#include "core/stock/StockRegisters.h"

namespace ruvo {

std::unique_ptr<PartyRegisters> partyRegistersFor(Databases &databases)
{
    return std::make_unique<PartyRegisters>(databases);
}

std::unique_ptr<OutputRegisters> outputRegistersFor(Databases &databases)
{
    return std::make_unique<OutputRegisters>(databases);
}

std::unique_ptr<StockRegisters> stockRegistersFor(Databases &databases)
{
    return std::make_unique<StockRegisters>(databases);
}

std::unique_ptr<ServerFilesDatabases> serverFilesDatabasesFor(Databases &databases)
{
    return std::make_unique<ServerFilesDatabases>(databases);
}

std::unique_ptr<RoomSchemes> roomSchemesFor(Databases &databases)
{
    return std::make_unique<RoomSchemes>(databases.roomSchemes());
}

} // namespace ruvo
