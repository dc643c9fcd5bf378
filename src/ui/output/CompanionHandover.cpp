/*
 * Hands a job to the companion manager and turns the result of the attempt into prompts. All four
 * public functions funnel into hand, which passes a submit step that either writes a new job row
 * or only starts a prepared one. When runShown reports that the step failed, hand stops without
 * further prompts. Otherwise it acts on the launcher's StartResult. The overloads that take
 * Databases build a CompanionDesk for that one call.
 */
#include "ui/output/CompanionHandover.h"

#include "core/output/CompanionDesk.h"
#include "ui/common/Prompts.h"

#include <QDir>
#include <functional>

namespace ruvo {

namespace {

// `submit` writes the job and starts the companion.
void hand(QWidget *parent, CompanionDesk &desk,
          const std::function<CompanionLauncher::StartResult(const CompanionLauncher &)> &submit)
{
    // The launcher is taken once, so the same launcher submits the job and, if needed, starts the
    // updater.
    const CompanionLauncher launcher = desk.launcher();
    // This value is overwritten by submit whenever runShown lets the step run.
    CompanionLauncher::StartResult started = CompanionLauncher::StartResult::Started;
    if (!runShown(parent, [&] { started = submit(launcher); }))
        return;
    Prompts &prompts = Prompts::instance();
    switch (started) {
    case CompanionLauncher::StartResult::Started:
        return;
    case CompanionLauncher::StartResult::NotInstalled:
        // Because of the short-circuit &&, the updater starts only after the user confirms. The
        // error appears only when it fails to start. A refusal ends quietly.
        if (prompts.confirm(parent, CompanionLauncher::notInstalledQuestion())
            && !launcher.startUpdater())
            prompts.error(parent, QStringLiteral("Не удалось запустить загрузку Руво-менеджера"));
        return;
    case CompanionLauncher::StartResult::OldVersion:
        if (prompts.confirm(parent, CompanionLauncher::oldVersionQuestion())
            && !launcher.startUpdater())
            prompts.error(parent, QStringLiteral("Не удалось запустить обновление Руво-менеджера"));
        return;
    case CompanionLauncher::StartResult::StartFailed:
        // The path the launcher tried is shown with the platform's separators.
        prompts.error(parent,
                      QStringLiteral("Не удалось запустить Руво-менеджер: %1")
                          .arg(QDir::toNativeSeparators(launcher.companionPath())));
        return;
    }
}

} // namespace

void handToCompanion(QWidget *parent, CompanionDesk &desk, const CompanionJobRow &job)
{
    hand(parent, desk,
         [&](const CompanionLauncher &launcher) { return desk.submit(job, launcher); });
}

void handPreparedToCompanion(QWidget *parent, CompanionDesk &desk, const QString &actionn)
{
    hand(parent, desk,
         [&](const CompanionLauncher &launcher) { return desk.startPrepared(actionn, launcher); });
}

void handToCompanion(QWidget *parent, Databases &databases, const CompanionJobRow &job)
{
    // The desk exists only for the length of this call.
    CompanionDesk desk(databases);
    handToCompanion(parent, desk, job);
}

void handPreparedToCompanion(QWidget *parent, Databases &databases, const QString &actionn)
{
    CompanionDesk desk(databases);
    handPreparedToCompanion(parent, desk, actionn);
}

} // namespace ruvo
