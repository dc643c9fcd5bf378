/*
 * Registers the core library's resources once; later calls return at the flag.
 */
#include "core/common/CoreResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE cannot be used inside a namespace.
static void initResourcesOutsideNamespace()
{
    Q_INIT_RESOURCE(resources);
}

namespace ruvo {

void initCoreResources()
{
    static bool done = false;
    if (!done) {
        initResourcesOutsideNamespace();
        done = true;
    }
}

} // namespace ruvo
