/*
 * Test helpers for the UI tests that take the place of user interaction and outside programs.
 * RecordingPrompts installs itself as the Prompts handler when built and puts the previous handler
 * back when destroyed. It records every prompt and answers from a queue of scripted answers, taken
 * front first. PreviewWatch queues a dialog answer that reads the page count of a PDF preview, and
 * waitForPages pumps events until that count, a visible preview or a message arrives.
 * FailingConverter and HiddenOffice replace PATH, and SheetsThroughOffice forces a
 * DocumentConverter setting; each restores the old value in its destructor.
 */
#include "ui/UiTestSupport.h"

#include "office/DocumentConverter.h"
#include "ui/office/PdfPreviewWindow.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QPdfDocument>
#include <QThread>

namespace ruvo::test {

// Gives readable kind names for failure messages; the empty string after the switch covers a value
// outside the enumerators.
QString kindName(RecordingPrompts::Kind kind)
{
    using K = RecordingPrompts::Kind;
    switch (kind) {
    case K::Confirm:
        return QStringLiteral("confirm");
    case K::YesNoCancel:
        return QStringLiteral("yes/no/cancel");
    case K::Inform:
        return QStringLiteral("information");
    case K::Warn:
        return QStringLiteral("warning");
    case K::Error:
        return QStringLiteral("error");
    case K::OpenFile:
        return QStringLiteral("open file");
    case K::SaveFile:
        return QStringLiteral("save file");
    case K::Dialog:
        return QStringLiteral("dialog");
    case K::Text:
        return QStringLiteral("text");
    }
    return QString();
}

// The handler that was active is captured as this one installs, so destroying recorders in reverse
// order of creation brings each earlier handler back.
RecordingPrompts::RecordingPrompts() : m_previous(Prompts::install(this)) { }

RecordingPrompts::~RecordingPrompts()
{
    Prompts::install(m_previous);
}

// Each answer method appends to the queue and returns *this, so a test can chain answers in the
// order the prompts will come.
RecordingPrompts &RecordingPrompts::answerConfirm(bool yes)
{
    m_script.emplace_back(yes);
    return *this;
}

RecordingPrompts &RecordingPrompts::answerYesNoCancel(Answer answer)
{
    m_script.emplace_back(answer);
    return *this;
}

RecordingPrompts &RecordingPrompts::answerText(const QString &text)
{
    m_script.emplace_back(Text {text});
    return *this;
}

RecordingPrompts &RecordingPrompts::answerFileName(const QString &path)
{
    m_script.emplace_back(FileName {path});
    return *this;
}

RecordingPrompts &RecordingPrompts::answerDialog(int result)
{
    m_script.emplace_back(result);
    return *this;
}

// A script receives the dialog itself and returns its result, so it can inspect or fill the dialog
// before answering.
RecordingPrompts &RecordingPrompts::answerDialog(DialogScript script)
{
    m_script.emplace_back(std::move(script));
    return *this;
}

QStringList RecordingPrompts::texts(Kind kind) const
{
    QStringList out;
    for (const Prompt &p : m_prompts)
        if (p.kind == kind)
            out << p.text;
    return out;
}

// Only inform, warn and error prompts are collected here; these never consume a scripted answer.
QStringList RecordingPrompts::messages() const
{
    QStringList out;
    for (const Prompt &p : m_prompts)
        if (p.kind == Kind::Inform || p.kind == Kind::Warn || p.kind == Kind::Error)
            out << p.text;
    return out;
}

// The prompt is logged before any answer is looked up, so unanswered and mismatched prompts still
// show in prompts(). If the front answer has the wrong type, the test fails and that answer stays
// queued. For example, a queued bool met by askYesNoCancel yields defaultYesNoCancel and is left
// for the next confirm.
template<typename T>
std::optional<T> RecordingPrompts::take(const Prompt &asked)
{
    m_prompts << asked;
    if (m_script.empty())
        return std::nullopt;
    if (!std::holds_alternative<T>(m_script.front())) {
        ADD_FAILURE() << "the scripted answer is not for the " << kindName(asked.kind).toStdString()
                      << " prompt \"" << asked.text.toStdString() << "\"";
        return std::nullopt;
    }
    T answer = std::get<T>(std::move(m_script.front()));
    m_script.pop_front();
    return answer;
}

bool RecordingPrompts::confirm(QWidget *, const QString &text)
{
    return take<bool>({Kind::Confirm, text, QString()}).value_or(defaultConfirm);
}

// A question is logged as a Confirm prompt carrying its title and consumes a bool; the default
// answer passed in is ignored.
bool RecordingPrompts::question(QWidget *, const QString &title, const QString &text, Answer)
{
    return take<bool>({Kind::Confirm, text, title}).value_or(defaultConfirm);
}

Prompts::Answer RecordingPrompts::askYesNoCancel(QWidget *, const QString &text)
{
    const Answer answer
        = take<Answer>({Kind::YesNoCancel, text, QString()}).value_or(defaultYesNoCancel);
    // whileAsked runs after the answer is taken but before it is returned, letting a test act
    // while the caller is still inside the prompt.
    if (whileAsked)
        whileAsked();
    return answer;
}

// Messages are only logged; they leave the script untouched.
void RecordingPrompts::inform(QWidget *, const QString &text, const QString &title)
{
    m_prompts << Prompt {Kind::Inform, text, title};
}

void RecordingPrompts::warn(QWidget *, const QString &text, const QString &title)
{
    m_prompts << Prompt {Kind::Warn, text, title};
}

void RecordingPrompts::error(QWidget *, const QString &text, const QString &title, const QString &)
{
    m_prompts << Prompt {Kind::Error, text, title};
}

QString RecordingPrompts::openFileName(QWidget *, const QString &caption, const QString &folder,
                                       const QString &)
{
    const auto answer = take<FileName>({Kind::OpenFile, caption, QString(), folder});
    return answer ? answer->path : QString();
}

QString RecordingPrompts::saveFileName(QWidget *, const QString &caption, const QString &proposed,
                                       const QString &)
{
    const auto answer = take<FileName>({Kind::SaveFile, caption, QString(), proposed});
    return answer ? answer->path : QString();
}

// Folder choice is logged as an OpenFile prompt and consumes a FileName answer like a file choice.
QString RecordingPrompts::folderName(QWidget *, const QString &caption, const QString &folder)
{
    const auto answer = take<FileName>({Kind::OpenFile, caption, QString(), folder});
    return answer ? answer->path : QString();
}

int RecordingPrompts::runDialog(QDialog &dialog)
{
    const Prompt asked {Kind::Dialog, dialog.objectName(), dialog.windowTitle()};
    // A DialogScript is taken here directly because take<int> would report it as a mismatch; any
    // other front answer goes through take<int>.
    if (!m_script.empty() && std::holds_alternative<DialogScript>(m_script.front())) {
        const DialogScript script = std::get<DialogScript>(std::move(m_script.front()));
        m_script.pop_front();
        m_prompts << asked;
        return script(dialog);
    }
    return take<int>(asked).value_or(defaultDialogResult);
}

QString RecordingPrompts::askText(QWidget *, const QString &title, const QString &label,
                                  const QString &)
{
    const auto answer = take<Text>({Kind::Text, label, title});
    return answer ? answer->text : QString();
}

// Each character is sent as a key press and release with key code 0 and the character as text,
// synchronously and to w itself.
void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

// done is checked before the deadline, so a timeout of 0 still evaluates it once. Each round
// processes events for up to 50 ms, then sleeps 5 ms. The result is false only when the deadline
// passed with done still false.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return true;
}

// m_pages of -1 means no count yet. m_promptsBefore marks the prompts already logged, so only
// later ones can end the wait.
PreviewWatch::PreviewWatch(RecordingPrompts &prompts)
    : m_prompts(prompts), m_promptsBefore(prompts.prompts().size()),
      m_pages(std::make_shared<int>(-1))
{
    // A copy of the pointer only: the script may run after this watch is gone.
    m_prompts.answerDialog([pages = m_pages](QDialog &d) {
        // The preview is rejected after its count is read, so runDialog returns without blocking
        // the test.
        auto *preview = qobject_cast<ui::PdfPreviewWindow *>(&d);
        if (!preview) {
            ADD_FAILURE() << "a dialog came instead of the preview: "
                          << d.objectName().toStdString() << " \"" << d.windowTitle().toStdString()
                          << '"';
            return int(QDialog::Rejected);
        }
        *pages = preview->pageCount();
        return int(QDialog::Rejected);
    });
}

int PreviewWatch::waitForPages(int timeoutMs)
{
    // Covers a preview shown without going through runDialog: it is found among the visible
    // top-level widgets, counted and closed.
    const auto shownAlone = [this] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *preview = qobject_cast<ui::PdfPreviewWindow *>(w);
            if (preview && preview->isVisible()) {
                *m_pages = preview->pageCount();
                preview->reject();
                return true;
            }
        }
        return false;
    };
    // A message logged after the watch began ends the wait early, so a failed export is not waited
    // out until the timeout.
    const auto messageCame = [this] {
        const QList<RecordingPrompts::Prompt> &all = m_prompts.prompts();
        for (qsizetype i = m_promptsBefore; i < all.size(); ++i) {
            const RecordingPrompts::Kind k = all.at(i).kind;
            if (k == RecordingPrompts::Kind::Warn || k == RecordingPrompts::Kind::Error
                || k == RecordingPrompts::Kind::Inform)
                return true;
        }
        return false;
    };
    waitUntil([&] { return *m_pages >= 0 || shownAlone() || messageCame(); }, timeoutMs);
    // With no count after the wait, every prompt logged since the watch began is listed as "kind:
    // text" in the failure, and 0 is returned.
    if (*m_pages < 0) {
        QStringList said;
        const QList<RecordingPrompts::Prompt> &all = m_prompts.prompts();
        for (qsizetype i = m_promptsBefore; i < all.size(); ++i)
            said << kindName(all.at(i).kind) + QStringLiteral(": ") + all.at(i).text;
        ADD_FAILURE() << "no preview came; instead: "
                      << said.join(QStringLiteral(" | ")).toStdString();
        return 0;
    }
    return *m_pages;
}

// A script named soffice that prints an error and exits with 1 is written, and then its folder
// becomes the whole PATH, so any run of soffice fails. If the file cannot be written, PATH is left
// unchanged.
FailingConverter::FailingConverter() : m_path(qgetenv("PATH"))
{
    const QString program = m_dir.filePath(QStringLiteral("soffice"));
    QFile f(program);
    if (!f.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << program.toStdString();
        return;
    }
    f.write("#!/bin/sh\necho 'Error: source file could not be loaded'\nexit 1\n");
    f.close();
    // The owner execute bit is what lets the shell run the script by name through PATH.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("PATH", m_dir.path().toLocal8Bit());
}

FailingConverter::~FailingConverter()
{
    qputenv("PATH", m_path);
}

// PATH is set to m_dir's folder alone, leaving only programs in that folder findable.
HiddenOffice::HiddenOffice() : m_path(qgetenv("PATH"))
{
    qputenv("PATH", m_dir.path().toLocal8Bit());
}

HiddenOffice::~HiddenOffice()
{
    qputenv("PATH", m_path);
}

// The current setting is saved before it is forced on, so the destructor can put it back.
SheetsThroughOffice::SheetsThroughOffice()
    : m_before(office::DocumentConverter::sheetsThroughOffice())
{
    office::DocumentConverter::setSheetsThroughOffice(true);
}

SheetsThroughOffice::~SheetsThroughOffice()
{
    office::DocumentConverter::setSheetsThroughOffice(m_before);
}

} // namespace ruvo::test
