#pragma once

#include "core/app/EstimateSession.h"
#include "core/data/Databases.h"
#include "core/data/WorkPaths.h"
#include "ui/app/MainWindow.h"
#include "ui/common/Prompts.h"

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <memory>

namespace ruvo::test {

// Answers every prompt of the program from scripted answers and records what
// was asked. Installed for its lifetime.
class RecordingPrompts : public Prompts
{
public:
    enum class Kind { Confirm, YesNoCancel, Inform, Warn, Error, OpenFile, SaveFile, Dialog };
    struct Record
    {
        Kind kind;
        QString text;
    };

    RecordingPrompts() { m_previous = Prompts::install(this); }
    ~RecordingPrompts() override { Prompts::install(m_previous); }
    RecordingPrompts(const RecordingPrompts &) = delete;
    RecordingPrompts &operator=(const RecordingPrompts &) = delete;

    // Scripted answers, taken in order; without one: confirm says no,
    // yes/no/cancel cancels, file dialogs are cancelled and dialogs rejected.
    std::deque<bool> confirmAnswers;
    std::deque<Answer> yesNoCancelAnswers;
    std::deque<QString> fileAnswers;
    // Runs instead of the dialog's event loop; returns its result.
    std::function<int(QDialog &)> dialogRunner;

    QList<Record> records;

    QStringList texts(Kind kind) const
    {
        QStringList out;
        for (const Record &r : records)
            if (r.kind == kind)
                out << r.text;
        return out;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const Record &r : records)
            out << r.text;
        return out;
    }

    bool confirm(QWidget *, const QString &text) override
    {
        records.append({Kind::Confirm, text});
        return take(confirmAnswers, false);
    }
    Answer askYesNoCancel(QWidget *, const QString &text) override
    {
        records.append({Kind::YesNoCancel, text});
        return take(yesNoCancelAnswers, Answer::Cancel);
    }
    void inform(QWidget *, const QString &text, const QString &) override
    {
        records.append({Kind::Inform, text});
    }
    void warn(QWidget *, const QString &text, const QString &) override
    {
        records.append({Kind::Warn, text});
    }
    void error(QWidget *, const QString &text, const QString &, const QString &) override
    {
        records.append({Kind::Error, text});
    }
    QString openFileName(QWidget *, const QString &caption, const QString &,
                         const QString &) override
    {
        records.append({Kind::OpenFile, caption});
        return take(fileAnswers, QString());
    }
    QString saveFileName(QWidget *, const QString &caption, const QString &,
                         const QString &) override
    {
        records.append({Kind::SaveFile, caption});
        return take(fileAnswers, QString());
    }
    int runDialog(QDialog &dialog) override
    {
        records.append({Kind::Dialog, dialog.objectName()});
        return dialogRunner ? dialogRunner(dialog) : int(QDialog::Rejected);
    }

private:
    template <typename T>
    static T take(std::deque<T> &queue, T fallback)
    {
        if (queue.empty())
            return fallback;
        T value = queue.front();
        queue.pop_front();
        return value;
    }

    Prompts *m_previous = nullptr;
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

    explicit MainWindowFixture(QSize size = QSize(1300, 900))
    {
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
