/*
 * Runs coefficient changes on the document's database. While m_mirror is set, it then passes both
 * databases to KoefSet::copySet.
 */
#include "core/coefficients/KoefBinding.h"

#include "core/coefficients/KoefSet.h"
#include "core/data/LocalConnection.h"

namespace ruvo {

KoefBinding::KoefBinding(LocalConnection &document, LocalConnection &library)
    : m_document(document), m_library(library)
{ }

SqliteDatabase &KoefBinding::db()
{
    return m_document.db();
}

void KoefBinding::apply(const std::function<void(SqliteDatabase &)> &change)
{
    // If the change throws, no copy is made.
    change(m_document.db());
    if (m_mirror)
        KoefSet::copySet(m_document.db(), m_library.db());
}

} // namespace ruvo
