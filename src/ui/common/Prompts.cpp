/*
 * Implements the default prompts with Qt's standard message, file and input dialogs, and the
 * process-wide switch between them and an installed replacement. instance() returns the installed
 * object when one is set, else a default built on first use. The free helpers go through
 * instance(), so an installed double answers them too. showOutcome maps an Outcome's status to one
 * kind of box, to the status text or to nothing. The detail runners turn a thrown Error into an
 * Outcome before showing it.
 */
#include "ui/common/Prompts.h"

#include <QDebug>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace ruvo {
namespace {

QString programTitle()
{
    return QStringLiteral("Руво-Смета");
}

// An empty title falls back to the program's own title, so callers pass QString() for the usual
// caption.
QString titleOr(const QString &title)
{
    return title.isEmpty() ? programTitle() : title;
}

// Not owned; set only by install(). Null means the function-local default in instance() is in
// force.
Prompts *g_installed = nullptr;

} // namespace

bool Prompts::confirm(QWidget *parent, const QString &text)
{
    // Yes is the Enter button here, unlike confirmRemoval, which goes through question() with No
    // preferred.
    return QMessageBox::question(parent, programTitle(), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes)
        == QMessageBox::Yes;
}

bool Prompts::question(QWidget *parent, const QString &title, const QString &text, Answer preferred)
{
    // Any preferred value other than No, Cancel included, makes Yes the Enter button.
    return QMessageBox::question(parent, titleOr(title), text, QMessageBox::Yes | QMessageBox::No,
                                 preferred == Answer::No ? QMessageBox::No : QMessageBox::Yes)
        == QMessageBox::Yes;
}

Prompts::Answer Prompts::askYesNoCancel(QWidget *parent, const QString &text)
{
    switch (QMessageBox::question(parent, programTitle(), text,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                  QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Any result other than Yes or No, including closing the box, counts as Cancel.
    default:
        return Answer::Cancel;
    }
}

void Prompts::inform(QWidget *parent, const QString &text, const QString &title)
{
    QMessageBox::information(parent, titleOr(title), text);
}

void Prompts::warn(QWidget *parent, const QString &text, const QString &title)
{
    QMessageBox::warning(parent, titleOr(title), text);
}

void Prompts::error(QWidget *parent, const QString &text, const QString &title,
                    const QString &details)
{
    // A box of its own rather than the static critical() call, because that call cannot set
    // detailed text.
    QMessageBox box(QMessageBox::Critical, titleOr(title), text, QMessageBox::Ok, parent);
    box.setDetailedText(details);
    box.exec();
}

QString Prompts::openFileName(QWidget *parent, const QString &caption, const QString &folder,
                              const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString Prompts::folderName(QWidget *parent, const QString &caption, const QString &folder)
{
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}

QString Prompts::saveFileName(QWidget *parent, const QString &caption, const QString &proposed,
                              const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

QString Prompts::askText(QWidget *parent, const QString &title, const QString &label,
                         const QString &initial)
{
    bool ok = false;
    const QString text
        = QInputDialog::getText(parent, titleOr(title), label, QLineEdit::Normal, initial, &ok);
    // The typed text is dropped on cancel, so an empty result means either a cancel or an empty
    // entry.
    return ok ? text : QString();
}

int Prompts::runDialog(QDialog &dialog)
{
    return dialog.exec();
}

Prompts &Prompts::instance()
{
    static Prompts standard;
    // An installed object takes precedence for as long as it stays installed; the default lives
    // until program exit.
    return g_installed ? *g_installed : standard;
}

Prompts *Prompts::install(Prompts *prompts)
{
    // Returning the previous object lets a caller put it back when done, so installs can nest.
    Prompts *previous = g_installed;
    g_installed = prompts;
    return previous;
}

bool confirmRemoval(QWidget *parent, const QString &text)
{
    return Prompts::instance().question(parent, QStringLiteral("Подтверждение"), text,
                                        Prompts::Answer::No);
}

bool settlePendingEdits(QWidget *parent, const QString &question,
                        const std::function<bool()> &write, const std::function<void()> &discard)
{
    // Yes returns whatever write returns, so a failed write blocks the close. No discards and lets
    // the close go on. Cancel falls out of the switch to false.
    switch (Prompts::instance().askYesNoCancel(parent, question)) {
    case Prompts::Answer::Yes:
        return write();
    case Prompts::Answer::No:
        discard();
        return true;
    case Prompts::Answer::Cancel:
        break;
    }
    return false;
}

void showOutcome(QWidget *parent, const Outcome &outcome,
                 const std::function<void(const QString &)> &statusText)
{
    // Details are logged whatever the status, even Ok, before anything is shown.
    if (!outcome.details().isEmpty())
        qWarning().noquote() << outcome.message() << "|" << outcome.details();
    switch (outcome.status()) {
    case Outcome::Status::Ok:
    case Outcome::Status::Cancelled:
        return;
    case Outcome::Status::Warning:
        // An empty warning shows nothing at all.
        if (outcome.message().isEmpty())
            return;
        // The status text callback is preferred over a box when the caller gave one.
        if (statusText)
            statusText(outcome.message());
        else
            Prompts::instance().warn(parent, outcome.message());
        return;
    case Outcome::Status::Refused:
        Prompts::instance().warn(parent, outcome.message());
        return;
    case Outcome::Status::Failed:
        Prompts::instance().error(parent, outcome.message(), QString(), outcome.details());
        return;
    }
}

bool detail::runShownAction(QWidget *parent, const std::function<void()> &action)
{
    // Only Error is caught; any other exception passes on to the caller.
    try {
        action();
        return true;
    } catch (const Error &e) {
        showOutcome(parent, Outcome::fromError(e));
        return false;
    }
}

Outcome detail::runShownOutcome(QWidget *parent, const std::function<Outcome()> &action,
                                const std::function<void(const QString &)> &statusText)
{
    // A default-built Outcome stands until action returns; a thrown Error replaces it. Either way
    // it is shown, then returned.
    Outcome outcome;
    try {
        outcome = action();
    } catch (const Error &e) {
        outcome = Outcome::fromError(e);
    }
    showOutcome(parent, outcome, statusText);
    return outcome;
}

} // namespace ruvo
