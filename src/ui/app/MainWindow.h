#pragma once

#include "core/app/AppSettings.h"
#include "core/app/ListenerCommand.h"
#include "core/app/LocalListener.h"
#include "core/app/OnlineSettings.h"
#include "core/data/WorkPaths.h"
#include "core/estimate/DocumentParams.h"
#include "office/Outcome.h"

#include <QMainWindow>
#include <functional>

class QAction;
class QComboBox;
class QDialog;
class QDateEdit;
class QLineEdit;
class QRadioButton;
class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QTableView;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace ruvo {

class EstimateSession;
class CataloguePanel;
class DocumentParamsDialog;
class CoefficientPanel;
class CostBreakdownDrawer;
class EstimateTab;
class Databases;

// The main window: the frame of the program. Its subsystems fill the panels
// as they are built; whatever is not built yet is present and disabled.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // A view of `session`, which outlives the window. Creating the window
    // touches no database; the start-up reads them on the first show.
    MainWindow(const WorkPaths &paths, EstimateSession &session, QWidget *parent = nullptr);
    ~MainWindow() override;

    EstimateSession &session() const { return m_session; }
    Databases *databases() const { return m_module; }
    const WorkPaths &paths() const { return m_paths; }

    // Start-up proper; runs once, on the first show.
    void FormShow();
    void FormResize();
    // True when the close goes ahead (settings written, connections closed).
    bool FormCloseQuery();
    void FormClose();

    // A change by the user marks the document modified; the program's own
    // changes while a document loads do not.
    void markModified();

    // Records the current file in the recent list (when there is one) and
    // rebuilds the submenu.
    void LastDoc();
    void MLastDocFileOpenClick(const QString &path);
    void PopupMenuViewChange(int index);
    void PopupBoxExportChange(int index);
    // Hands an output job to the companion manager.
    void StartRuvoManager(const QString &actionn);

    // Export of the document: Excel shows the sheet, Pdf writes and shows a
    // PDF, Preview and Print go through a PDF, Mail attaches the sheet.
    enum class ExportAction { Excel, Pdf, Preview, Print, Mail };
    void exportDocument(ExportAction action);

    // The document commands.
    void spdCreateClick();
    void spdOpenClick();
    // Saves to the current file, or asks for one; the outcome was shown.
    Outcome spdSaveClick();
    Outcome spdSaveKakClick();
    // Opens a file chosen elsewhere (dialog, recent list); false with a
    // message when it could not be opened.
    bool openFile(const QString &path);
    Outcome saveTo(const QString &path);
    // A new document in the windows (no question asked).
    void newDocument();
    // The parameters as the windows hold them now.
    DocumentParams collectParams() const;
    // Hands the parameters of the windows to the session.
    void syncParams();
    // Recomputes the totals with the parameter amounts.
    void computeTotals();
    DocumentParamsDialog *parametersWindow() const { return m_paramsDialog; }

    // Asks "Сохранить изменения?" when modified and acts on the answer. True
    // when the caller may go on (saved clean, or changes discarded).
    bool askToSaveChanges();


    const StartupSettings &startupSettings() const { return m_settings; }
    const OnlineSettings &onlineSettings() const { return m_online; }
    LocalListener &listener() { return m_listener; }
    QLabel *statusLabel() const { return m_statusLabel; }
    CataloguePanel *cataloguePanel() const { return m_catalogue; }
    EstimateTab *estimateTab() const { return m_estimate; }
    QMenu *recentMenu() const { return m_recentMenu; }
    int documentAreaHeight() const;
    int viewMode() const { return m_viewMode; }
    bool startupDone() const { return m_startupDone; }
    void showStatus(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildDocumentServices();
    void showParams(const DocumentParams &params);
    void refreshPickers();
    QString documentFolder() const;
    void headerChanged();
    void ComboBox3Change(int index);
    void ComboBoxShablonChange(int index);
    void spdEditorKoefClick();

public:
    // "Редактировать текст в шаблонах".
    void spdEditAktSmetaClick();

signals:
    // A command of the companion manager arrived on the local listener.
    void listenerCommand(ListenerCommand command);

private:
    void spdTParametryClick();
    void spdViewKoefClick();
    void rbtSummaChange();
    void showCostBreakdown();
    void buildActions();
    void buildMenus();
    void buildToolBar();
    void buildCentral();
    QWidget *buildDocumentArea();
    QWidget *buildCatalogueArea();
    void applyStartupSettings();
    void rebuildRecentMenu(const QStringList &paths);
    CloseSettings collectCloseSettings() const;
    void onListenerCommand(ListenerCommand command);
    void spdMailEnabledByMode();
    void MSendMailClick();
    void MPhoneClick();
    void MWebClick();
    void MHelpClick();
    void showError(const QString &text);

    void showParamsOfSession();
    void followModified(bool modified);
    void followPath();

    WorkPaths m_paths;
    EstimateSession &m_session;
    Databases *m_module = nullptr;
    StartupSettings m_settings;
    OnlineSettings m_online;
    LocalListener m_listener;
    QString m_version;
    QString m_startupMessage;
    bool m_startupDone = false;
    bool m_closing = false;
    int m_viewMode = 0;
    bool m_listenerErrorShown = false;

    // Commands.
    QAction *spdCreate = nullptr;
    QAction *spdOpen = nullptr;
    QAction *spdSave = nullptr;
    QAction *spdSaveKak = nullptr;
    QAction *spdServerSave = nullptr;
    QAction *spdPreView = nullptr;
    QAction *spdPrint = nullptr;
    QAction *spdPDF = nullptr;
    QAction *spdExcel = nullptr;
    QAction *spdMail = nullptr;
    QAction *spdAccount = nullptr;
    QAction *spdContract = nullptr;
    QAction *spdEditorKoef = nullptr;
    QAction *spdTParametry = nullptr;
    QAction *spdPodryad = nullptr;
    QAction *spdZakazAndObject = nullptr;
    QAction *spdShema = nullptr;
    QAction *spdKassaBook = nullptr;
    QAction *MSave = nullptr;
    QAction *MSendMail = nullptr;
    QAction *MCheckBossDir = nullptr;
    QAction *MUpdateCheck = nullptr;
    QAction *MNews = nullptr;
    QMenu *m_recentMenu = nullptr;
    QComboBox *PopupBoxExport = nullptr;
    QToolButton *PopupMenuView = nullptr;

    // Frame.
    QSplitter *m_centreSplitter = nullptr;
    QWidget *m_documentArea = nullptr;
    QWidget *PanelDocLeft = nullptr;
    QWidget *PanelDocRight = nullptr;
    QSplitter *m_docSplitter = nullptr;
    CataloguePanel *m_catalogue = nullptr;
    QTabWidget *TabControl1 = nullptr;
    EstimateTab *m_estimate = nullptr;
    QComboBox *ComboBoxShablon = nullptr;
    QComboBox *ComboBox3 = nullptr;
    QComboBox *ComboBoxZakaz = nullptr;
    QComboBox *ComboBoxObject = nullptr;
    QComboBox *ComboBoxPodryad = nullptr;
    QLineEdit *NumericSmetaWord = nullptr;
    QLineEdit *NumericSmeta = nullptr;
    QToolButton *spdDateNumericSmetaWord = nullptr;
    QDateEdit *DateEdit = nullptr;
    QLineEdit *EditNameWork = nullptr;
    QWidget *RadioGroupNDS = nullptr;
    QRadioButton *rbtSumma = nullptr;
    QRadioButton *rbtVtomChisle = nullptr;
    QWidget *m_koefBox = nullptr;
    CoefficientPanel *m_koefPanel = nullptr;
    CostBreakdownDrawer *m_costBreakdown = nullptr;
    DocumentParamsDialog *m_paramsDialog = nullptr;
    QToolButton *spdViewKoef = nullptr;
    QToolButton *spdLinkShem = nullptr;
    QWidget *m_roomPanel = nullptr;
    QLabel *m_statusLabel = nullptr;
};

} // namespace ruvo
