#pragma once

#include <QObject>
#include <functional>

class QAction;
class QWidget;

namespace ruvo::office {
struct ConversionResult;
}

namespace ruvo::ui {
class BackgroundTask;
struct PreparedSheet;
} // namespace ruvo::ui

namespace ruvo {

class EstimateSession;
class StorageAdapter;
class WorkPaths;
struct StartupSettings;

// The export of the open document from the main window: to a spreadsheet,
// to PDF, preview, print and mail, by this program or through the companion
// manager. It owns those commands and the background work of the converter;
// the window lends what it knows about its own state.
class ExportController : public QObject
{
    Q_OBJECT
public:
    // Excel shows the sheet, Pdf writes and shows a PDF, Preview and Print go
    // through a PDF, Mail attaches the sheet.
    enum class Action { Excel, Pdf, Preview, Print, Mail };

    struct WindowState
    {
        // The parameters of the header handed to the session, and the totals.
        std::function<void()> syncParams;
        std::function<void()> computeTotals;
        // The brigade tab is shown: the document goes out with its prices.
        std::function<bool()> brigadeShown;
        // The companion manager takes the jobs.
        std::function<bool()> throughCompanion;
        std::function<void(const QString &)> showStatus;
    };

    // The commands are made as children of `window`; `settings` is read at
    // each export (the window replaces it at start-up).
    ExportController(QWidget *window, EstimateSession &session, StorageAdapter &storage,
                     const WorkPaths &paths, const StartupSettings &settings, WindowState state);
    ~ExportController() override;

    QAction *command(Action action) const;
    // The menu's "Отправить по почте" beside the toolbar's.
    QAction *mailMenuCommand() const { return m_mailMenu; }

    // PDF, preview and print return while the converter works; the result
    // comes when it is done. Nothing starts while one is running.
    void run(Action action);
    bool isBusy() const;
    ui::BackgroundTask *task() const { return m_task; }
    // A conversion still running is stopped; its result goes nowhere.
    void cancel();
    // Mail goes through this program only, never through the companion.
    void followRoute();

private:
    void runThroughCompanion(Action action);
    void finishPrint(const ui::PreparedSheet &prepared);

    QWidget *m_window;
    EstimateSession &m_session;
    StorageAdapter &m_storage;
    const WorkPaths &m_paths;
    const StartupSettings &m_settings;
    WindowState m_state;
    ui::BackgroundTask *m_task = nullptr;
    QAction *m_commands[5] = {};
    QAction *m_mailMenu = nullptr;
};

} // namespace ruvo
