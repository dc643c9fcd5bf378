/*
 * Sends coefficient edits to the document's working set. While mirroring is on, it copies the
 * whole set into the library database after each change.
 */
#include "core/coefficients/DocumentCoefficients.h"

#include "core/coefficients/CoefficientSet.h"
#include "core/data/LocalConnection.h"

namespace ruvo {

DocumentCoefficients::DocumentCoefficients(LocalConnection &document, LocalConnection &library)
    : m_document(document), m_library(library)
{ }

SqliteDatabase &DocumentCoefficients::db()
{
    return m_document.db();
}

void DocumentCoefficients::apply(const std::function<void(SqliteDatabase &)> &change)
{
    // The change runs first; if it throws, copySet is never reached and the library keeps its
    // previous set.
    change(m_document.db());
    if (m_mirror)
        CoefficientSet::copySet(m_document.db(), m_library.db());
}

} // namespace ruvo
