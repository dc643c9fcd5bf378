#include "ui/UiTestSupport.h"

#include <QApplication>
#include <QKeyEvent>

#include <QDialog>

namespace ruvo::test {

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

RecordingPrompts::RecordingPrompts() : m_previous(Prompts::install(this)) { }

RecordingPrompts::~RecordingPrompts()
{
    Prompts::install(m_previous);
}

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

QStringList RecordingPrompts::messages() const
{
    QStringList out;
    for (const Prompt &p : m_prompts)
        if (p.kind == Kind::Inform || p.kind == Kind::Warn || p.kind == Kind::Error)
            out << p.text;
    return out;
}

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

bool RecordingPrompts::question(QWidget *, const QString &title, const QString &text, Answer)
{
    return take<bool>({Kind::Confirm, text, title}).value_or(defaultConfirm);
}

Prompts::Answer RecordingPrompts::askYesNoCancel(QWidget *, const QString &text)
{
    return take<Answer>({Kind::YesNoCancel, text, QString()}).value_or(defaultYesNoCancel);
}

void RecordingPrompts::inform(QWidget *, const QString &text, const QString &title)
{
    m_prompts << Prompt {Kind::Inform, text, title};
}

void RecordingPrompts::warn(QWidget *, const QString &text, const QString &title)
{
    m_prompts << Prompt {Kind::Warn, text, title};
}

void RecordingPrompts::error(QWidget *, const QString &text, const QString &title,
                             const QString &)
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

int RecordingPrompts::runDialog(QDialog &dialog)
{
    const Prompt asked {Kind::Dialog, dialog.objectName(), dialog.windowTitle()};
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

void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

} // namespace ruvo::test
