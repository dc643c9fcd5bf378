#include "ui/output/CompanionHandover.h"

#include "core/data/Databases.h"
#include "core/output/CompanionJob.h"
#include "ui/common/Prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <functional>

namespace ruvo {

namespace {

// `submit` writes the job and starts the companion.
void hand(QWidget *parent, Databases &databases,
          const std::function<CompanionLauncher::Outcome(const CompanionLauncher &)> &submit)
{
    // The companion sits beside the program; its updater in the working folder.
    const CompanionLauncher launcher(QCoreApplication::applicationDirPath(),
                                     databases.paths().root());
    CompanionLauncher::Outcome started;
    try {
        started = submit(launcher);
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

} // namespace

void handToCompanion(QWidget *parent, Databases &databases, const CompanionJobRow &job)
{
    hand(parent, databases, [&](const CompanionLauncher &launcher) {
        return CompanionJob::submit(databases, job, launcher);
    });
}

void handPreparedToCompanion(QWidget *parent, Databases &databases, const QString &actionn)
{
    hand(parent, databases, [&](const CompanionLauncher &launcher) {
        CompanionJob::setAction(databases, actionn);
        return launcher.start(actionn);
    });
}

} // namespace ruvo
