#pragma once

#include "core/app/AppSettings.h"
#include "core/app/ListenerCommand.h"
#include "core/app/LocalListener.h"
#include "core/app/OnlineSettings.h"
#include "core/common/WorkPaths.h"
#include "core/estimate/DocumentParams.h"
#include "core/parties/DocumentFolders.h"
#include "office/Outcome.h"
#include "ui/app/ExportController.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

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
class QTimer;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace ruvo::ui {
class BackgroundTask;
}

namespace ruvo {

class HelpWindow;

class EstimateSession;
class CataloguePanel;
class DocumentParamsDialog;
class DocumentHeader;
class CustomersWindow;
class CashBookWindow;
class ContractorsWindow;
class CoefficientPanel;
class CostBreakdownDrawer;
class BrigadeTab;
class EstimateTab;
class Databases;
class DocumentParties;
class StorageAdapter;
class RegisterLauncher;
class RoomSchemeEditor;
class WarehouseWindow;
class MaterialSalesWindow;
class Ks2ActDialog;
class OnlineMenu;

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

    // "Руво-Смета" and the version: the window's title, and the name the
    // desktop adds to the titles of the program's other windows.
    static QString programTitle();

    EstimateSession &session() const { return m_session; }
    StorageAdapter &storage() const { return *m_storage; }
    const WorkPaths &paths() const { return m_paths; }

    // Start-up proper; runs once, on the first show.
    void startUp();
    // A document named on the command line (a double click in the file
    // manager): opened once start-up has read the databases. Given before the
    // window is first shown, it takes the place of the start's new document.
    void openGivenFile(const QString &path);
    // Files another start on this working folder handed over: the window
    // comes up, the modified document is offered for saving, the first
    // estimate file opens. None given: only the window comes up.
    void openHandedOver(const QStringList &paths);
    void applyDefaultSplit();
    // True when the close goes ahead (settings written, connections closed).
    bool mayClose();
    void finishClose();

    // A view's own change signal (the grid, the room schemes) marks the
    // document modified; the program's own changes while a document loads
    // do not.
    void markModified();

    // Records the current file in the recent list (when there is one) and
    // rebuilds the submenu.
    void recordRecentDocument();
    void openRecentDocument(const QString &path);
    void setViewMode(int index);
    void setExportRoute(int index);

    // Export of the document, forwarded to the export controller.
    using ExportAction = ExportController::Action;
    void exportDocument(ExportAction action);
    bool isBusy() const;
    ui::BackgroundTask *officeTask() const { return m_export->task(); }

    // The document commands.
    void createDocument();
    void openDocument();
    // Saves to the current file, or asks for one; the outcome was shown.
    Outcome saveDocument();
    Outcome saveDocumentAs();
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
    // "Новый документ" (0) or "Для бригады" (1) was chosen.
    void showDocumentTab(int index);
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
    // How customer folders are named, as the settings and the menu have it now.
    FolderOptions folderOptions() const;
    void setDocumentKind(DocumentKind kind);
    // A customer or object picked from a list, with what the pick filled in.
    void takePickedParties();
    // The template selector's entry `index` was chosen.
    void chooseTemplate(int index);
    void editCoefficients();
    // The user changed the coefficient set; `recalc` when the totals move.
    void coefficientsEdited(bool recalc);

public:
    // The registry windows (made on first use) and the document folders.
    CustomersWindow *customersWindow();
    ContractorsWindow *contractorsWindow();
    void openCustomersWindow();
    void openContractorsWindow();
    // "Касса": the cash book, made on first use and kept with its state.
    CashBookWindow *cashBookWindow();
    void openCashBook();
    void openDocumentSearch();
    void chooseDocumentsFolder();
    void openPictures();
    // "Редактировать текст в шаблонах".
    void editHeadingTexts();
    // "Номер телефона": asks for the user's number and dials it.
    void callSupport();
    // "Схемы помещений": the scheme editor, not modal.
    void showRoomSchemes();
    RoomSchemeEditor *roomSchemeEditor() const { return m_roomEditor; }
    // "Склад материалов" and "Доход с продаж материалов", made on first use;
    // a stock line double-clicked on the "Склад" tab is issued to the job.
    WarehouseWindow *warehouseWindow();
    MaterialSalesWindow *salesWindow();
    void openWarehouse();
    void openSales();
    void issueFromStock(const QString &id);
    // "Данные Акт КС-2", shown when the kind becomes the KS-2 act.
    void showKs2Act();
    // The act's window over the current document, from its act and the
    // registers; `asChange` when what the registers fill in changes the act.
    void refillKs2Act(bool asChange = false);
    Ks2ActDialog *ks2ActDialog() const { return m_ks2Dialog; }
    // "Выписать счёт" and "Договор", modal. The invoice's seller is the
    // document's contractor, or `seller` when one is given.
    void openInvoice(const QString &seller = QString());
    void openContract();
    // "Файлы на сервере": the user's files on the maker's server, modal.
    void openServerFiles();

signals:
    // A command of the companion manager arrived on the local listener.
    void listenerCommand(ListenerCommand command);

private:
    void editParameters();
    void toggleCostBreakdown();
    void applyVatSwitch();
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
    void mailSupport();
    void openWebPage();
    void openHelp();
    // The guide at the topic of the window or panel `from` belongs to.
    void showHelpFrom(QWidget *from);
    QString dialogFolder() const;
    void showError(const QString &text);

    // The pickers: a name is registered when it is committed (picked, or
    // the field is left), never while it is being typed.
    void connectPartyPickers();
    void customerCommitted();
    void customerPicked();
    void objectCommitted();
    void objectPicked();
    void contractorCommitted();
    void proposeNumber();
    void reloadPartySettings();
    // The registry changed: the pickers of the windows list it again.
    void registryChanged();

    // Opens the file handed over last, once no question or dialog is up.
    void openHandedOverFile();

    void showParamsOfSession();
    void followModified(bool modified);
    void followPath();

    WorkPaths m_paths;
    EstimateSession &m_session;
    std::unique_ptr<StorageAdapter> m_storage;
    std::unique_ptr<DocumentParties> m_parties; // null without storage
    RegisterLauncher *m_registers = nullptr;
    StartupSettings m_settings;
    OnlineSettings m_online;
    LocalListener m_listener;
    QString m_startupMessage;
    bool m_startupDone = false;
    bool m_settingsRead = false; // the start-up read the settings; close writes them back
    bool m_closing = false;
    int m_viewMode = 0;
    bool m_listenerErrorShown = false;
    QPointer<HelpWindow> m_helpWindow; // a child of whichever window asked last
    ExportController *m_export = nullptr;
    QString m_documentDialogFolder; // where the last opened or saved document lies
    QString m_handedOverFile; // waiting to be opened
    QString m_startFile; // given before the start, opened instead of a new document
    bool m_openingHandedOver = false;
    QTimer *m_handOverTimer = nullptr;

    // Commands.
    QAction *m_createAction = nullptr;
    QAction *m_openAction = nullptr;
    QAction *m_saveAction = nullptr;
    QAction *m_saveAsAction = nullptr;
    QAction *m_serverSaveAction = nullptr;
    QAction *m_invoiceAction = nullptr;
    QAction *m_contractAction = nullptr;
    QAction *m_coefficientEditorAction = nullptr;
    QAction *m_parametersAction = nullptr;
    QAction *m_contractorAction = nullptr;
    QAction *m_customersAction = nullptr;
    QAction *m_roomSchemesAction = nullptr;
    QAction *m_cashBookAction = nullptr;
    QAction *m_saveMenuAction = nullptr;
    QAction *m_folderPerCustomerAction = nullptr;
    QAction *m_updateCheckAction = nullptr;
    QAction *m_newsAction = nullptr;
    OnlineMenu *m_onlineMenu = nullptr;
    QMenu *m_recentMenu = nullptr;
    QComboBox *m_exportRouteBox = nullptr;
    QToolButton *m_viewModeButton = nullptr;
    QList<QAction *> m_viewModeActions;

    // Frame.
    QSplitter *m_centreSplitter = nullptr;
    QWidget *m_documentArea = nullptr;
    QWidget *m_documentLeftPanel = nullptr;
    QWidget *m_documentRightPanel = nullptr;
    QSplitter *m_docSplitter = nullptr;
    CataloguePanel *m_catalogue = nullptr;
    QTabWidget *m_documentTabs = nullptr;
    EstimateTab *m_estimate = nullptr;
    BrigadeTab *m_brigadeTab = nullptr;
    QComboBox *m_templateBox = nullptr;
    QComboBox *m_customerBox = nullptr;
    QComboBox *m_objectBox = nullptr;
    QComboBox *m_contractorBox = nullptr;
    DocumentHeader *m_header = nullptr;
    QWidget *m_vatModeGroup = nullptr;
    QRadioButton *m_vatOnTopRadio = nullptr;
    QRadioButton *m_vatIncludedRadio = nullptr;
    QWidget *m_coefficientBox = nullptr;
    CoefficientPanel *m_coefficientPanel = nullptr;
    CostBreakdownDrawer *m_costBreakdown = nullptr;
    DocumentParamsDialog *m_paramsDialog = nullptr;
    CashBookWindow *m_cashBookWindow = nullptr;
    QAction *m_documentsFolderAction = nullptr;
    QAction *m_findDocumentAction = nullptr;
    QAction *m_picturesAction = nullptr;
    QPushButton *m_contractorButton = nullptr;
    QToolButton *m_costBreakdownButton = nullptr;
    QToolButton *m_roomLinkButton = nullptr;
    QWidget *m_roomPanel = nullptr;
    RoomSchemeEditor *m_roomEditor = nullptr;
    QLabel *m_statusLabel = nullptr;
    void connectWarehouse();
    Ks2ActDialog *m_ks2Dialog = nullptr;
};

} // namespace ruvo
