/*
 * Turns the five export commands of the main window into work: each command's trigger calls run(),
 * which either writes the working copy and hands a job to the companion manager, or writes a
 * spreadsheet through the session itself. Excel and Mail finish at once. Pdf, Preview and Print
 * write a sheet first, then give the slow conversion or page layout to a BackgroundTask, whose
 * second callback reports or shows the result on the window's side. The window's own state is read
 * only through the WindowState callbacks, and followRoute runs again whenever the task stops being
 * busy.
 */
#include "ui/app/ExportController.h"

#include "core/app/AppSettings.h"
#include "core/app/EstimateSession.h"
#include "core/common/WorkPaths.h"
#include "core/output/CompanionJob.h"
#include "core/output/ExportExcel.h"
#include "office/DocumentConverter.h"
#include "ui/app/StorageAdapter.h"
#include "ui/common/GlyphIcon.h"
#include "ui/common/Prompts.h"
#include "ui/office/BackgroundTask.h"
#include "ui/office/PdfPreviewWindow.h"
#include "ui/output/CompanionHandover.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QStyle>
#include <QTemporaryDir>
#include <memory>

namespace ruvo {

namespace {

// Preview shows this as a warning rather than an error; finishPrint words the same case by itself.
const QString kNoConverter = QStringLiteral(
    "Программа LibreOffice не установлена. Предварительный просмотр и печать недоступны.");

// What the converter's thread hands back: the PDF, or the pages to show or print.
struct PdfWork
{
    // Filled only for Action::Pdf, from the converter's result.
    office::ConversionResult pdf;
    // Filled for Preview and Print; its own pdf member carries the conversion status that the
    // finishing callback checks.
    ui::PreparedSheet prepared;
};

// Each command is parented to the window, not to the controller, so it lives as long as the
// window; the object name comes from a Latin-1 literal.
QAction *makeCommand(QWidget *window, const char *name, const QString &text, const QIcon &icon,
                     const QString &hint)
{
    auto *a = new QAction(text, window);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    a->setIcon(icon);
    return a;
}

} // namespace

// The commands are stored in m_commands at the index of their Action value, so command(), the loop
// below and the companion code table all depend on the enum order Excel, Pdf, Preview, Print, Mail
// mapping to 0 to 4.
ExportController::ExportController(QWidget *window, EstimateSession &session,
                                   StorageAdapter &storage, const WorkPaths &paths,
                                   const StartupSettings &settings, WindowState state)
    : QObject(window), m_window(window), m_session(session), m_storage(storage), m_paths(paths),
      m_settings(settings), m_state(std::move(state))
{
    const QColor blue(0x2F, 0x5F, 0x8F), green(0x2E, 0x7D, 0x32), red(0xB7, 0x1C, 0x1C),
        grey(0x5F, 0x63, 0x68);
    const QString mailText = QStringLiteral("Отправить по почте смету в формате Excel");
    // Preview takes the style's standard icon; the other commands get text glyph icons in the
    // colours above.
    m_commands[int(Action::Preview)]
        = makeCommand(window, "spdPreView", QStringLiteral("Предварительный просмотр"),
                      QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView),
                      QStringLiteral("Предварительный просмотр"));
    m_commands[int(Action::Print)]
        = makeCommand(window, "spdPrint", QStringLiteral("Печать"),
                      glyphIcon(QStringLiteral("Печ"), grey), QStringLiteral("Печать"));
    m_commands[int(Action::Pdf)] = makeCommand(
        window, "spdPDF", QStringLiteral("Экспорт в формат PDF"),
        glyphIcon(QStringLiteral("PDF"), red), QStringLiteral("Экспорт документа в формат PDF"));
    m_commands[int(Action::Excel)] = makeCommand(
        window, "spdExcel", QStringLiteral("Экспорт в формат Excel"),
        glyphIcon(QStringLiteral("XLS"), green), QStringLiteral("Экспорт в формат Excel"));
    m_commands[int(Action::Mail)]
        = makeCommand(window, "spdMail", mailText, glyphIcon(QStringLiteral("@"), blue), mailText);
    // A second action for mail, with its own object name, that runs the same Action::Mail as the
    // toolbar command.
    m_mailMenu = new QAction(mailText, window);
    m_mailMenu->setObjectName(QStringLiteral("MSendMail"));
    // i runs over 0 to 4, the Action values; each lambda captures its own action by value.
    for (int i = 0; i < 5; ++i) {
        const auto what = Action(i);
        connect(m_commands[i], &QAction::triggered, this, [this, what] { run(what); });
    }
    connect(m_mailMenu, &QAction::triggered, this, [this] { run(Action::Mail); });

    m_task = new ui::BackgroundTask(this);
    // All six actions are given to the task, both mail entries included.
    m_task->setCommands(
        {m_commands[0], m_commands[1], m_commands[2], m_commands[3], m_commands[4], m_mailMenu});
    // While busy the status line shows the task's name with an ellipsis, e.g. "Печать…" for Print,
    // since run() names the task by the command's text; when work ends the line is cleared and the
    // mail actions' enabled state is set again from the route.
    connect(m_task, &ui::BackgroundTask::busyChanged, this, [this](bool busy, const QString &name) {
        m_state.showStatus(busy ? name + QStringLiteral("…") : QString());
        if (!busy)
            followRoute();
    });
}

ExportController::~ExportController()
{
    // Cancelling before the members go means a conversion still running hands its result nowhere.
    m_task->cancel();
}

QAction *ExportController::command(Action action) const
{
    return m_commands[int(action)];
}

bool ExportController::isBusy() const
{
    return m_task->isRunning();
}

void ExportController::cancel()
{
    m_task->cancel();
}

// Mail is enabled only when the route is direct; the toolbar command and the menu item are set
// together.
void ExportController::followRoute()
{
    const bool direct = !m_state.throughCompanion();
    m_commands[int(Action::Mail)]->setEnabled(direct);
    m_mailMenu->setEnabled(direct);
}

void ExportController::runThroughCompanion(Action action)
{
    // The companion manager reads the document from the working copy:
    // written first, as a save writes it, with the file's path and the
    // template in the job's row.
    static const char *const codes[] = {
        CompanionJob::kExportEstimate, CompanionJob::kPdfEstimate, CompanionJob::kPreviewEstimate,
        CompanionJob::kPrintEstimate, CompanionJob::kExportEstimate};
    // The header's parameters are pushed to the session before the working copy is written, so the
    // companion reads the current ones.
    m_state.syncParams();
    const Outcome written = m_session.writeWorkingCopy();
    // A failed write stops the hand-over; a warning is only shown on the status line and the job
    // still goes.
    if (written.isFailed()) {
        showOutcome(m_window, written);
        return;
    }
    if (written.status() == Outcome::Status::Warning)
        m_state.showStatus(written.message());
    // The job code is picked by int(action) from the table above, e.g. Action::Mail (4) is sent as
    // kExportEstimate, like Excel; databases() is dereferenced, relying on the storage check in
    // run().
    handPreparedToCompanion(m_window, *m_storage.databases(),
                            QString::fromLatin1(codes[int(action)]));
}

void ExportController::run(Action action)
{
    // Without storage nothing is exported, and a request while a conversion runs is dropped, not
    // queued.
    if (!m_storage.hasStorage() || isBusy())
        return;
    // From the brigade tab the document goes out with the brigade's prices
    // (". Бригада"), as the tab shows them.
    const bool brigade = m_state.brigadeShown();
    // Totals are computed before either route, so the document that goes out carries current sums.
    m_state.computeTotals();
    if (m_state.throughCompanion()) {
        runThroughCompanion(action);
        return;
    }
    // Only the two folder paths from WorkPaths are set; the other two fields start empty.
    const ExportPlace place {m_paths.sh(), m_paths.sm(), QString(), QString()};

    // Excel and Mail finish synchronously; the ending (Show or Mail) is what tells them apart.
    if (action == Action::Excel || action == Action::Mail) {
        const ExportResult r = m_session.exportAs(
            m_settings, place, action == Action::Excel ? ExportEnding::Show : ExportEnding::Mail,
            brigade);
        if (!r.ok()) {
            showOutcome(m_window, r.outcome());
            return;
        }
        m_state.showStatus(QStringLiteral("Документ сохранён: %1").arg(r.outputPath));
        return;
    }

    // Preview and print work on a sheet and a PDF of their own, named as the
    // document's, in a folder that goes when they are done: the user's
    // exported files are never rewritten or removed.
    const bool throughPdf = action == Action::Preview || action == Action::Print;
    // Stays null for Pdf, whose sheet and PDF go to the normal output folder; for Preview and
    // Print the finishing callback holds a copy, so the folder lives until that callback is done
    // with it.
    std::shared_ptr<QTemporaryDir> scratch;
    ExportPlace sheetPlace = place;
    if (throughPdf) {
        scratch = std::make_shared<QTemporaryDir>();
        if (!scratch->isValid()) {
            Prompts::instance().error(m_window,
                                      QStringLiteral("Не удалось подготовить документ к печати: %1")
                                          .arg(scratch->errorString()));
            return;
        }
        // The document is built only to learn its output file name: of that path only the file
        // name is kept, joined to the scratch folder, so the scratch sheet carries the name a
        // normal export would give it.
        const Expected<ExportDocument> doc = m_session.exportDocument(m_settings, brigade);
        if (!doc) {
            showOutcome(m_window, doc.outcome());
            return;
        }
        sheetPlace.documentFile = m_session.filePath();
        sheetPlace.outputFile
            = scratch->filePath(QFileInfo(ExportExcel::outputPath(*doc, sheetPlace)).fileName());
    }
    // The sheet is quick; laying out its pages, and the office when it
    // converts, are not, and run on a thread of their own while the window
    // stays usable.
    const ExportResult sheet
        = m_session.exportAs(m_settings, sheetPlace, ExportEnding::Keep, brigade);
    if (!sheet.ok()) {
        showOutcome(m_window, sheet.outcome());
        return;
    }
    // Filled on the worker's thread and read in the finishing callback.
    auto work = std::make_shared<PdfWork>();
    // The path is copied by value into the worker, which runs on another thread.
    const QString sheetPath = sheet.outputPath;
    // The task is named by the command's text; the worker gets the cancel flag and passes it to
    // the converter or the page layout so that cancel() can stop them.
    m_task->start(
        command(action)->text(),
        [work, sheetPath, action](const std::atomic_bool &cancelled) {
            // The PDF is written into the sheet's own folder, so it lands beside the sheet.
            if (action == Action::Pdf)
                work->pdf = office::DocumentConverter::sheetToPdf(
                    sheetPath, QFileInfo(sheetPath).absolutePath(), 120000, &cancelled);
            else
                work->prepared = ui::PdfPreviewWindow::prepare(sheetPath, &cancelled);
        },
        [this, action, work, sheet, scratch] {
            // sheet is captured const, so a copy takes the PDF's result through finishPdf before
            // its outcome is checked.
            if (action == Action::Pdf) {
                ExportResult r = sheet;
                ExportExcel::finishPdf(r, work->pdf);
                if (!r.ok()) {
                    showOutcome(m_window, r.outcome());
                    return;
                }
                m_state.showStatus(QStringLiteral("Документ сохранён: %1").arg(r.pdfPath));
                return;
            }
            if (action == Action::Print) {
                finishPrint(work->prepared);
                return;
            }
            // Preview checks the conversion itself: a missing converter warns, any other non-Ok
            // status is an error with the converter's text, and only Ok opens the preview.
            const office::ConversionResult &pdf = work->prepared.pdf;
            if (pdf.status == office::ConversionResult::Status::NotInstalled) {
                Prompts::instance().warn(m_window, kNoConverter);
                return;
            }
            if (pdf.status != office::ConversionResult::Status::Ok) {
                Prompts::instance().error(
                    m_window,
                    QStringLiteral("Не удалось подготовить документ к печати: %1")
                        .arg(pdf.errorText));
                return;
            }
            ui::PdfPreviewWindow::preview(m_window, work->prepared);
        });
}

// Every way of not printing (no converter, a failed conversion, a failed print) ends in one
// warning built from cause; a cancelled print dialog says nothing and a printed page only notes it
// on the status line.
void ExportController::finishPrint(const ui::PreparedSheet &prepared)
{
    const office::ConversionResult &pdf = prepared.pdf;
    QString cause;
    if (pdf.status == office::ConversionResult::Status::NotInstalled)
        cause = QStringLiteral("Программа LibreOffice не установлена.");
    else if (pdf.status != office::ConversionResult::Status::Ok)
        cause = QStringLiteral("Не удалось создать PDF: %1").arg(pdf.errorText);
    else {
        // printWithDialog may write its own reason into cause when it reports Failed.
        switch (ui::PdfPreviewWindow::printWithDialog(m_window, prepared, &cause)) {
        case ui::PdfPreviewWindow::Printing::Printed:
            m_state.showStatus(QStringLiteral("Документ отправлен на печать"));
            return;
        case ui::PdfPreviewWindow::Printing::Cancelled:
            return;
        case ui::PdfPreviewWindow::Printing::Failed:
            break;
        }
    }
    Prompts::instance().warn(m_window, ui::PdfPreviewWindow::notPrinted(cause));
}

} // namespace ruvo
