#pragma once

#include <memory>

namespace ruvo {

class Databases;
class OutputRegisters;
class PartyRegisters;
class RoomSchemes;
class ServerFilesDatabases;
class StockRegisters;

// The one place where the windows' core models are built on the working
// folder's databases; the windows themselves never reach the storage layer.
std::unique_ptr<PartyRegisters> partyRegistersFor(Databases &databases);
std::unique_ptr<OutputRegisters> outputRegistersFor(Databases &databases);
std::unique_ptr<StockRegisters> stockRegistersFor(Databases &databases);
std::unique_ptr<ServerFilesDatabases> serverFilesDatabasesFor(Databases &databases);
std::unique_ptr<RoomSchemes> roomSchemesFor(Databases &databases);

} // namespace ruvo
