#include "ui/output/CompanionHandover.h"

#include "core/data/Databases.h"
#include "core/output/CompanionJob.h"
#include "ui/common/Prompts.h"

#include <QCoreApplication>
#include <QDir>

namespace ruvo {

void handToCompanion(QWidget *parent, Databases &databases, const CompanionJobRow &job)
{
    // The companion sits beside the program; its updater in the working folder.
    const CompanionLauncher launcher(QCoreApplication::applicationDirPath(),
                                     databases.paths().root());
    CompanionLauncher::Outcome started;
    try {
        started = CompanionJob::submit(databases, job, launcher);
    } catch (const Error &e) {
        showOutcome(parent, Outcome::fromError(e));
        return;
    }
    Prompts &prompts = Prompts::instance();
    switch (started) {
    case CompanionLauncher::Outcome::Started:
        return;
    case CompanionLauncher::Outcome::NotInstalled:
        if (prompts.confirm(parent, CompanionLauncher::notInstalledQuestion())
            && !launcher.startUpdater())
            prompts.error(parent, QStringLiteral("Не удалось запустить загрузку Руво-менеджера"));
        return;
    case CompanionLauncher::Outcome::OldVersion:
        if (prompts.confirm(parent, CompanionLauncher::oldVersionQuestion())
            && !launcher.startUpdater())
            prompts.error(parent, QStringLiteral("Не удалось запустить обновление Руво-менеджера"));
        return;
    case CompanionLauncher::Outcome::StartFailed:
        prompts.error(parent,
                      QStringLiteral("Не удалось запустить Руво-менеджер: %1")
                          .arg(QDir::toNativeSeparators(launcher.companionPath())));
        return;
    }
}

} // namespace ruvo
