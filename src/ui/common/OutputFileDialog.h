#pragma once

#include <QString>

class QWidget;

namespace ruvo {

class OutputCheck;

// The save dialog of an output. A file that would replace what `check`
// keeps is refused with a warning and the dialog comes again. A name without
// a suffix gets `defaultSuffix` (when given) before it is checked. Empty when
// the user cancels.
QString askOutputFileName(QWidget *parent, const QString &caption, const QString &proposed,
                          const QString &filter, const OutputCheck &check,
                          const QString &defaultSuffix = QString());

} // namespace ruvo
