#pragma once

#include "office/Outcome.h"

#include <QString>
#include <functional>
#include <type_traits>
#include <utility>

class QDialog;
class QWidget;

namespace ruvo {

// Every question, message and file dialog a window shows goes through the
// program's one Prompts object, so that messages look alike and tests can
// answer them (tests/ui/UiTestSupport.h installs a recording double).
class Prompts
{
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~Prompts() = default;

    // "Да" / "Нет"; true for yes.
    virtual bool confirm(QWidget *parent, const QString &text);
    // "Да" / "Нет" under a window's own title; `preferred` (Yes or No) is the
    // button Enter presses: No where a yes destroys something.
    virtual bool question(QWidget *parent, const QString &title, const QString &text,
                          Answer preferred);
    // "Да" / "Нет" / "Отмена".
    virtual Answer askYesNoCancel(QWidget *parent, const QString &text);
    virtual void inform(QWidget *parent, const QString &text, const QString &title = QString());
    virtual void warn(QWidget *parent, const QString &text, const QString &title = QString());
    // `details` goes under "Show details" of the box.
    virtual void error(QWidget *parent, const QString &text, const QString &title = QString(),
                       const QString &details = QString());
    // Empty when cancelled.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &folder,
                                 const QString &filter);
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &proposed,
                                 const QString &filter);
    // A folder; empty when cancelled.
    virtual QString folderName(QWidget *parent, const QString &caption, const QString &folder);
    // Runs a modal dialog; returns its result code.
    virtual int runDialog(QDialog &dialog);
    // A line of text; empty when cancelled.
    virtual QString askText(QWidget *parent, const QString &title, const QString &label,
                            const QString &initial);

    // The program's prompts; a default one until another is installed.
    static Prompts &instance();
    // Installs `prompts` (not owned) in place of the current one; nullptr
    // restores the default. Returns the one that was in force.
    static Prompts *install(Prompts *prompts);
};

// The question before something is deleted or cleared: "Подтверждение",
// with "Нет" as the button Enter presses.
bool confirmRemoval(QWidget *parent, const QString &text);

// Edits waiting in an edit mode when the program is about to close: asks
// `question`; "Да" runs `write` (false when it failed and the edits stay),
// "Нет" runs `discard`. True when the close may go on.
bool settlePendingEdits(QWidget *parent, const QString &question,
                        const std::function<bool()> &write, const std::function<void()> &discard);

// Shows an outcome the one way the program shows them: a failure as an error
// box, a refusal as a warning box, a warning in the status text when there is one (else a warning
// box), nothing for success or cancel. The details go to the log.
void showOutcome(QWidget *parent, const Outcome &outcome,
                 const std::function<void(const QString &)> &statusText = {});

namespace detail {
bool runShownAction(QWidget *parent, const std::function<void()> &action);
Outcome runShownOutcome(QWidget *parent, const std::function<Outcome()> &action,
                        const std::function<void(const QString &)> &statusText);
} // namespace detail

// Runs a user's action and shows its failure the one way (showOutcome), so a
// window needs no catch block of its own. For an action returning nothing:
// true when it went through. For an action returning an Outcome: that outcome
// (or the failure thrown), after it was shown.
template<typename Action>
auto runShown(QWidget *parent, Action &&action,
              const std::function<void(const QString &)> &statusText = {})
{
    if constexpr (std::is_same_v<std::invoke_result_t<Action>, Outcome>)
        return detail::runShownOutcome(parent, std::forward<Action>(action), statusText);
    else
        return detail::runShownAction(parent, std::forward<Action>(action));
}

} // namespace ruvo
