/*
 * Checks how runShown turns an action's result into prompts. A thrown Error becomes an error box,
 * a refusal becomes a warning, and success or cancellation shows nothing. The returned Outcome
 * carries the matching status. Each case records into its own RecordingPrompts, so prompts from
 * one case cannot leak into the next. The overload for actions returning void reports only whether
 * the action ran without throwing.
 */
#include "ui/common/Prompts.h"

#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace ruvo {
namespace {

using test::RecordingPrompts;

using Kind = RecordingPrompts::Kind;

// Every window forwards its actions through runShown: a thrown failure must
// reach the user as an error box, a refusal as a warning, and success as
// nothing at all.
TEST(RunShown, ShowsWhatTheActionEndedWith)
{
    struct Case
    {
        const char *name;
        std::function<Outcome()> action;
        Outcome::Status status;
        QList<Kind> shown;
    };
    const QList<Case> cases = {
        {"success", [] { return Outcome::ok(); }, Outcome::Status::Ok, {}},
        {"thrown failure",
         []() -> Outcome { throw Error(ErrorCode::File, QStringLiteral("Не удалось записать")); },
         Outcome::Status::Failed,
         {Kind::Error}},
        {"refusal",
         [] { return Outcome::refused(QStringLiteral("Нельзя")); },
         Outcome::Status::Refused,
         {Kind::Warn}},
        {"cancel", [] { return Outcome::cancelled(); }, Outcome::Status::Cancelled, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPrompts prompts;
        // A null parent is enough here, since the recording prompts capture what would be shown.
        const Outcome outcome = runShown(nullptr, c.action);
        EXPECT_EQ(outcome.status(), c.status);
        QList<Kind> shown;
        for (const auto &p : prompts.prompts())
            shown << p.kind;
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(RunShown, AnActionReturningNothingSaysWhetherItWentThrough)
{
    RecordingPrompts prompts;
    int runs = 0;
    // A void action that returns normally gives true; one that throws gives false, and the Error's
    // message is shown as it stands.
    EXPECT_TRUE(runShown(nullptr, [&] { ++runs; }));
    EXPECT_FALSE(runShown(nullptr, [&] {
        ++runs;
        throw Error(ErrorCode::File, QStringLiteral("Диск полон"));
    }));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(prompts.texts(Kind::Error), QStringList {QStringLiteral("Диск полон")});
}

} // namespace
} // namespace ruvo
