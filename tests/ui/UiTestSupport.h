#pragma once

// Shared support for the UI tests: a Prompts double that records what the
// windows ask and say and answers from a script, and the main window as the
// program builds it.

#include "core/TestSupport.h"
#include "core/app/EstimateSession.h"
#include "core/common/WorkPaths.h"
#include "core/data/Databases.h"
#include "ui/app/MainWindow.h"
#include "ui/common/Prompts.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <memory>

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <variant>

namespace ruvo::test {

// Stands in for the program's prompts while it lives (installed on
// construction, the previous one restored on destruction). Every prompt is
// recorded; prompts that need an answer take the next scripted one, or the
// default when the script is used up. An answer of the wrong kind for the
// prompt that meets it fails the test: the window asked something else than
// the test expected.
class RecordingPrompts : public Prompts
{
public:
    enum class Kind {
        Confirm, // confirm() and question()
        YesNoCancel,
        Inform,
        Warn,
        Error,
        OpenFile,
        SaveFile,
        Dialog,
        Text,
    };
    struct Prompt
    {
        Kind kind;
        QString text; // the question or message; a file dialog's caption; a dialog's objectName
        QString title;
        QString where = {}; // a file dialog's start: its folder, or the proposed file
    };
    // Runs instead of the dialog's event loop; returns its result code.
    using DialogScript = std::function<int(QDialog &)>;

    RecordingPrompts();
    ~RecordingPrompts() override;
    RecordingPrompts(const RecordingPrompts &) = delete;
    RecordingPrompts &operator=(const RecordingPrompts &) = delete;

    // Scripted answers, taken in the order given.
    RecordingPrompts &answerConfirm(bool yes);
    RecordingPrompts &answerYesNoCancel(Answer answer);
    RecordingPrompts &answerFileName(const QString &path); // empty: the user cancels
    RecordingPrompts &answerText(const QString &text); // empty: the user cancels
    RecordingPrompts &answerDialog(int result);
    RecordingPrompts &answerDialog(DialogScript script);

    // Answers when nothing is scripted: yes, cancel, no file, a rejected dialog.
    bool defaultConfirm = true;
    Answer defaultYesNoCancel = Answer::Cancel;
    int defaultDialogResult = 0; // QDialog::Rejected
    // Runs while a yes/no/cancel question is up, before it is answered: under
    // a real message box the event loop goes on (sockets, timers).
    std::function<void()> whileAsked;

    const QList<Prompt> &prompts() const { return m_prompts; }
    // The texts of the prompts of one kind, in order.
    QStringList texts(Kind kind) const;
    // Every information, warning and error text, in order.
    QStringList messages() const;
    // Scripted answers not taken yet.
    int unanswered() const { return int(m_script.size()); }
    void clear() { m_prompts.clear(); }

    bool confirm(QWidget *parent, const QString &text) override;
    bool question(QWidget *parent, const QString &title, const QString &text,
                  Answer preferred) override;
    Answer askYesNoCancel(QWidget *parent, const QString &text) override;
    void inform(QWidget *parent, const QString &text, const QString &title) override;
    void warn(QWidget *parent, const QString &text, const QString &title) override;
    void error(QWidget *parent, const QString &text, const QString &title,
               const QString &details) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &folder,
                         const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &proposed,
                         const QString &filter) override;
    QString folderName(QWidget *parent, const QString &caption, const QString &folder) override;
    int runDialog(QDialog &dialog) override;
    QString askText(QWidget *parent, const QString &title, const QString &label,
                    const QString &initial) override;

private:
    struct FileName
    {
        QString path;
    };
    struct Text
    {
        QString text;
    };
    using Scripted = std::variant<bool, Answer, FileName, Text, int, DialogScript>;

    // The next scripted answer when it holds a T; nullopt when the script is
    // used up, or (with a test failure) when the next answer is for another
    // kind of prompt.
    template<typename T>
    std::optional<T> take(const Prompt &asked);

    Prompts *m_previous = nullptr;
    QList<Prompt> m_prompts;
    std::deque<Scripted> m_script;
};

QString kindName(RecordingPrompts::Kind kind);

// Keys pressed and released one by one, as a user types `text` into `w`.
void typeText(QWidget *w, const QString &text);

// Runs the event loop until `done` holds; false when `timeoutMs` passed first.
bool waitUntil(const std::function<bool()> &done, int timeoutMs);

// The print preview a command opens, whether the window runs it through the
// prompts at once or shows it later, once a conversion in the background is
// done. Answers the next dialog prompt: a dialog that is not the preview
// fails the test.
class PreviewWatch
{
public:
    explicit PreviewWatch(RecordingPrompts &prompts);

    // Waits for the preview, or for a message instead of it, at most
    // `timeoutMs`; closes the preview and returns the pages it showed, 0 when
    // none came (the messages that came instead go into the test's failure).
    int waitForPages(int timeoutMs = 180000);

private:
    RecordingPrompts &m_prompts;
    qsizetype m_promptsBefore;
    std::shared_ptr<int> m_pages; // -1 until a preview is seen
};

// PATH holds only a converter that fails, for its lifetime: the conversions
// run and report the failure.
class FailingConverter
{
public:
    FailingConverter();
    ~FailingConverter();
    FailingConverter(const FailingConverter &) = delete;
    FailingConverter &operator=(const FailingConverter &) = delete;

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

// PATH holds no office program for its lifetime: a sheet the program does
// not draw itself cannot be converted.
class HiddenOffice
{
public:
    HiddenOffice();
    ~HiddenOffice();
    HiddenOffice(const HiddenOffice &) = delete;
    HiddenOffice &operator=(const HiddenOffice &) = delete;

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

// «PDF через LibreOffice» set for its lifetime; a window started meanwhile
// reads the setting anew.
class SheetsThroughOffice
{
public:
    SheetsThroughOffice();
    ~SheetsThroughOffice();
    SheetsThroughOffice(const SheetsThroughOffice &) = delete;
    SheetsThroughOffice &operator=(const SheetsThroughOffice &) = delete;

private:
    bool m_before;
};

// A started main window on a fresh working folder, built as the program
// builds it: data module, session, window; torn down the other way round.
struct MainWindowFixture
{
    QTemporaryDir dir;
    WorkPaths paths {dir.path()};
    RecordingPrompts prompts;
    std::unique_ptr<Databases> databases;
    std::unique_ptr<EstimateSession> session;
    std::unique_ptr<MainWindow> window;

    // `prepare` sets the working folder up before anything starts in it.
    explicit MainWindowFixture(QSize size = QSize(1300, 900),
                               const std::function<void(const WorkPaths &)> &prepare = {})
    {
        if (prepare)
            prepare(paths);
        databases = std::make_unique<Databases>(paths);
        session = std::make_unique<EstimateSession>(databases.get());
        window = std::make_unique<MainWindow>(paths, *session);
        window->resize(size);
        window->show();
        QApplication::processEvents();
    }
    ~MainWindowFixture()
    {
        window.reset();
        session.reset();
    }
    MainWindowFixture(const MainWindowFixture &) = delete;
    MainWindowFixture &operator=(const MainWindowFixture &) = delete;
};

} // namespace ruvo::test
