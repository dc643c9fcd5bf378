/*
 * Keeps the Databases the party registers were built on, so invoice hand-over rows go to its
 * estimate database and each companion() call builds a new CompanionDesk over the same databases.
 */
#include "core/output/OutputRegisters.h"

#include "core/data/Databases.h"
#include "core/output/Invoice.h"

namespace ruvo {

OutputRegisters::OutputRegisters(Databases &databases)
    : PartyRegisters(databases), m_databases(databases)
{ }

void OutputRegisters::writeInvoiceHandOver(const InvoiceData &data)
{
    Invoice::writeHandOver(m_databases.estimate(), data);
}

CompanionDesk OutputRegisters::companion()
{
    return CompanionDesk(m_databases);
}

} // namespace ruvo
