#pragma once

#include "office/Outcome.h"

#include <QString>

class QWidget;

namespace ruvo {

class EstimateSession;
struct DocumentParams;

namespace EstimateOpenRunner {

// The progress dialog's object name, for whoever has to find it.
inline constexpr const char *progressName = "EstimateOpenProgress";

// Reads the estimate file `path` on a thread of its own behind a progress
// dialog with «Отмена», the window painting meanwhile, and then opens it in
// the session over `base`. Cancelled: the session, its working copy and its
// journal are as they were.
Outcome open(QWidget *parent, EstimateSession &session, const QString &path,
             const DocumentParams &base);

} // namespace EstimateOpenRunner
} // namespace ruvo
