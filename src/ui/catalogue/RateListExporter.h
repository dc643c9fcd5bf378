#pragma once

#include "core/common/WorkPaths.h"

#include <QObject>

class QAction;
class QWidget;

namespace ruvo {

class CatalogueStore;
class RateCatalogue;
namespace ui {
class BackgroundTask;
struct PreparedSheet;
} // namespace ui

// The rate list's outputs.
enum class RateListOutput {
    Sheet, // the sheet, opened
    Pdf, // a PDF, opened in the system viewer
    Preview, // the preview window with printing; nothing is left behind
};

// The list of the catalogue shown as a sheet, a PDF or a preview; the PDF
// is made off the window's thread. In companion mode the companion manager
// is given the job instead.
class RateListExporter : public QObject
{
    Q_OBJECT
public:
    // `window` is where messages and the preview are shown.
    RateListExporter(const WorkPaths &paths, QWidget *window);

    void setStore(CatalogueStore *store) { m_store = store; }
    void setCompanionMode(bool on) { m_companionMode = on; }
    // The commands that wait while a PDF is being made.
    void setCommands(const QList<QAction *> &commands);
    ui::BackgroundTask *task() const { return m_task; }

    void run(const RateCatalogue &catalogue, RateListOutput output);

signals:
    void statusText(const QString &text);

private:
    void handToCompanion(const RateCatalogue &catalogue, RateListOutput output);
    void finish(RateListOutput output, const QString &sheet, const ui::PreparedSheet &prepared,
                bool sheetOnlyForPdf);

    WorkPaths m_paths;
    QWidget *m_window;
    CatalogueStore *m_store = nullptr;
    bool m_companionMode = false;
    ui::BackgroundTask *m_task = nullptr;
};

} // namespace ruvo
