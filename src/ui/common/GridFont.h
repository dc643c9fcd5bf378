#pragma once

#include <QFont>

namespace ruvo {

// The one font of the estimate grid, the catalogue (grid and category tree)
// and the coefficient panels, so that the three read alike side by side.
QFont gridFont();

} // namespace ruvo
