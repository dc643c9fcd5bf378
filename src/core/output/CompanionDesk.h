#pragma once

#include "core/output/CompanionJob.h"

namespace ruvo {

class Databases;

// Handing jobs of a working folder to the companion: the job row in the
// working copy and the companion beside the program.
class CompanionDesk
{
public:
    explicit CompanionDesk(Databases &databases);

    // The companion beside this program, its updater in the working folder.
    CompanionLauncher launcher() const;
    // Writes the job and starts the companion; throws Error when the job
    // cannot be written.
    CompanionLauncher::StartResult submit(const CompanionJobRow &job,
                                          const CompanionLauncher &launcher);
    // A job whose row is already prepared gets its action code and starts.
    CompanionLauncher::StartResult startPrepared(const QString &actionn,
                                                 const CompanionLauncher &launcher);

private:
    Databases &m_databases;
};

} // namespace ruvo
