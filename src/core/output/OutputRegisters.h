#pragma once

#include "core/output/CompanionDesk.h"
#include "core/parties/PartyRegisters.h"

namespace ruvo {

struct InvoiceData;

// What the invoice and contract windows reach in a working folder: the
// registers of the parties, the working copy an invoice is handed over in
// and the companion that takes it.
class OutputRegisters : public PartyRegisters
{
public:
    explicit OutputRegisters(Databases &databases);

    // The invoice's rows for the companion, in the working copy; throws Error.
    void writeInvoiceHandOver(const InvoiceData &data);
    CompanionDesk companion();

private:
    Databases &m_databases;
};

} // namespace ruvo
