/*
 * Binds the companion job calls to one folder's Databases. launcher points at the companion beside
 * the running executable, with the folder root as its current folder. submit and startPrepared
 * forward to CompanionJob before starting the companion.
 */
#include "core/output/CompanionDesk.h"

#include "core/data/Databases.h"

#include <QCoreApplication>

namespace ruvo {

CompanionDesk::CompanionDesk(Databases &databases) : m_databases(databases) { }

CompanionLauncher CompanionDesk::launcher() const
{
    return CompanionLauncher(QCoreApplication::applicationDirPath(), m_databases.paths().root());
}

CompanionLauncher::StartResult CompanionDesk::submit(const CompanionJobRow &job,
                                                     const CompanionLauncher &launcher)
{
    return CompanionJob::submit(m_databases, job, launcher);
}

CompanionLauncher::StartResult CompanionDesk::startPrepared(const QString &actionn,
                                                            const CompanionLauncher &launcher)
{
    // The action code is stored before the start, so the companion reads the new code.
    CompanionJob::setAction(m_databases, actionn);
    return launcher.start(actionn);
}

} // namespace ruvo
