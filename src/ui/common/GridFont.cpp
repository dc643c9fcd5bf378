/*
 * Returns a new 10-point Tahoma font on each call.
 */
#include "ui/common/GridFont.h"

namespace ruvo {

QFont gridFont()
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(10);
    return f;
}

} // namespace ruvo
