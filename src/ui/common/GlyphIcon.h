#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace ruvo {

// A small toolbar icon drawn from a short text ("PDF", "XLS", "₽") on a
// rounded badge, so that every command has a picture without image files.
QIcon glyphIcon(const QString &text, const QColor &badge);

} // namespace ruvo
