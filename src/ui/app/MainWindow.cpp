/*
 * Builds and runs the program's main window: actions, menus and a toolbar, a vertical splitter
 * with the document area (left pickers and coefficients, the estimate and brigade tabs, the room
 * panel) above the catalogue, and a status label. The constructor only builds widgets and connects
 * the session's signals; settings are read and the catalogue started in startUp, which the first
 * showEvent calls once. Exports are delegated to an ExportController, and the toolbar's route box
 * decides whether they go through the companion manager, whose commands arrive through a local
 * listener opened only in that mode. Closing goes through mayClose, which resolves unsaved work
 * and writes settings back only if they were read at start.
 */
#include "ui/app/MainWindow.h"

#include "core/app/EstimateSession.h"
#include "ui/common/Prompts.h"
#include "ui/help/HelpKey.h"
#include "ui/help/HelpWindow.h"

#include "Version.h"
#include "core/app/ContactLinks.h"
#include "core/app/DocumentParties.h"
#include "core/app/HelpGuide.h"
#include "core/app/RecentDocuments.h"
#include "core/app/Startup.h"
#include "core/coefficients/DocumentCoefficients.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/HeadingTexts.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"
#include "ui/app/RegisterLauncher.h"
#include "ui/app/StorageAdapter.h"
#include "ui/catalogue/CataloguePanel.h"
#include "ui/catalogue/MaterialsListPanel.h"
#include "ui/coefficients/CoefficientPanel.h"
#include "ui/coefficients/CostBreakdownDrawer.h"
#include "ui/common/ColumnsWidget.h"
#include "ui/common/GlyphIcon.h"
#include "ui/common/VerticalScrollArea.h"
#include "ui/common/WindowFit.h"
#include "ui/estimate/BrigadeTab.h"
#include "ui/estimate/DocumentHeader.h"
#include "ui/estimate/DocumentParamsDialog.h"
#include "ui/estimate/EstimateTab.h"
#include "ui/office/BackgroundTask.h"
#include "ui/online/OnlineMenu.h"
#include "ui/output/HeadingTextsDialog.h"
#include "ui/rooms/RoomPanel.h"
#include "ui/rooms/RoomSchemeEditor.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDebug>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ruvo {

namespace {

// SP_CustomBase serves as "no icon", and an empty hint leaves the tooltip unset.
QAction *makeAction(QObject *parent, const char *name, const QString &text,
                    const QString &hint = QString(),
                    QStyle::StandardPixmap icon = QStyle::SP_CustomBase)
{
    auto *a = new QAction(text, parent);
    a->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        a->setToolTip(hint);
    if (icon != QStyle::SP_CustomBase)
        a->setIcon(QApplication::style()->standardIcon(icon));
    return a;
}

// Without an icon the button shows its text; with one it shows the icon only, and the tooltip
// falls back to the text when no hint is given.
QToolButton *toolButton(QWidget *parent, const char *name, const QString &text, const QString &hint,
                        QStyle::StandardPixmap icon = QStyle::SP_CustomBase)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint.isEmpty() ? text : hint);
    if (icon != QStyle::SP_CustomBase) {
        b->setIcon(QApplication::style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else {
        b->setText(text);
    }
    b->setAutoRaise(true);
    return b;
}

// With editable true the user can type into the box; the list items are added before that is set.
QComboBox *combo(QWidget *parent, const char *name, const QStringList &items = {},
                 bool editable = false)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    c->setEditable(editable);
    return c;
}

} // namespace

// m_parties is taken from m_storage in the initialiser list, so it relies on m_storage being
// constructed first.
MainWindow::MainWindow(const WorkPaths &paths, EstimateSession &session, QWidget *parent)
    : QMainWindow(parent), m_paths(paths), m_session(session),
      m_storage(std::make_unique<StorageAdapter>(session.databases())),
      m_parties(m_storage->documentParties())
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(programTitle());
    setWindowIcon(QIcon(QStringLiteral(":/icons/ruvo-smeta.svg")));

    // 1. The screen's work area, top-left corner, the frame included.
    fillAvailableArea(this);
    // 3. The three folders (failures are not reported; start-up goes on).
    m_paths.ensureFolders();

    // buildActions creates the ExportController that buildMenus and buildToolBar take commands
    // from, and buildToolBar makes the route box that buildCentral's catalogue connects to, so
    // these four calls must stay in this order.
    buildActions();
    buildMenus();
    buildToolBar();
    buildCentral();

    // 7. A centred label filling the status bar.
    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("StatusLabel"));
    m_statusLabel->setAlignment(Qt::AlignCenter);
    // A stretch of 1 lets the centred label take the whole width of the status bar.
    statusBar()->addWidget(m_statusLabel, 1);

    m_registers = new RegisterLauncher(this, *m_storage);
    connect(m_registers, &RegisterLauncher::registryChanged, this, &MainWindow::registryChanged);
    connect(m_registers, &RegisterLauncher::partySettingsChanged, this,
            &MainWindow::reloadPartySettings);
    connect(m_registers, &RegisterLauncher::invoiceRequested, this,
            [this](const QString &seller) { openInvoice(seller); });
    connect(m_registers, &RegisterLauncher::salesRequested, this, &MainWindow::openSales);

    // Single-shot: a start fires openHandedOverFile once, 250 ms later, and starting it again
    // before then pushes the call back.
    m_handOverTimer = new QTimer(this);
    m_handOverTimer->setSingleShot(true);
    m_handOverTimer->setInterval(250);
    connect(m_handOverTimer, &QTimer::timeout, this, &MainWindow::openHandedOverFile);

    // 9. The listener exists from now on, opened only in companion mode.
    connect(&m_listener, &LocalListener::commandReceived, this, &MainWindow::onListenerCommand);

    // The Save button and menu item follow the session's modified flag, and the first tab's text
    // follows its path.
    connect(&m_session, &EstimateSession::modifiedChanged, this, &MainWindow::followModified);
    connect(&m_session, &EstimateSession::pathChanged, this, &MainWindow::followPath);
    // A replaced document brings new parameters, which are shown, and may have a new path, so the
    // tab title is refreshed too.
    connect(&m_session, &EstimateSession::documentReplaced, this, [this] {
        showParamsOfSession();
        followPath();
    });
    // Told when it comes up, not on every recalculation.
    connect(&m_session, &EstimateSession::wordListNoteChanged, this, [this](const QString &note) {
        // An empty note leaves the status line as it is.
        if (!note.isEmpty())
            showStatus(note);
    });
}

// The version comes from the compiled-in RUVO_VERSION macro.
QString MainWindow::programTitle()
{
    return QStringLiteral("Руво-Смета ") + QStringLiteral(RUVO_VERSION);
}

MainWindow::~MainWindow()
{
    // A conversion still running is stopped first, so its finishing callback does not reach a
    // window being torn down.
    m_export->cancel();
    // Children are deleted by QWidget's destructor, after this window's own
    // members: no focus-out of a dying editor may reach a handler then.
    for (QObject *child : findChildren<QObject *>())
        child->blockSignals(true);
}

void MainWindow::buildActions()
{
    // These callbacks read m_documentTabs and m_exportRouteBox, which do not exist yet here; they
    // are called only when an export runs, after buildCentral and buildToolBar. Index 1 of the
    // tabs is the brigade tab and index 1 of the route box is the companion route.
    m_export = new ExportController(this, m_session, *m_storage, m_paths, m_settings,
                                    {[this] { syncParams(); }, [this] { computeTotals(); },
                                     [this] { return m_documentTabs->currentIndex() == 1; },
                                     [this] { return m_exportRouteBox->currentIndex() == 1; },
                                     [this](const QString &text) {
                                         showStatus(text);
                                     }});
    m_createAction = makeAction(this, "spdCreate", QStringLiteral("Создать"),
                                QStringLiteral("Создать документ"), QStyle::SP_FileIcon);
    m_openAction = makeAction(this, "spdOpen", QStringLiteral("Открыть"),
                              QStringLiteral("Открыть документ"), QStyle::SP_DialogOpenButton);
    m_saveAction = makeAction(this, "spdSave", QStringLiteral("Сохранить"),
                              QStringLiteral("Сохранить документ"), QStyle::SP_DialogSaveButton);
    m_saveAsAction = makeAction(this, "spdSaveKak", QStringLiteral("Сохранить как..."),
                                QStringLiteral("Сохранить как..."));
    m_serverSaveAction = makeAction(this, "spdServerSave", QStringLiteral("Файлы на сервере"),
                                    QStringLiteral("Файлы на сервере"), QStyle::SP_DriveNetIcon);
    m_invoiceAction = makeAction(this, "spdAccount", QStringLiteral("Выписать счёт"),
                                 QStringLiteral("Выписать счёт"));
    m_contractAction
        = makeAction(this, "spdContract", QStringLiteral("Договор"), QStringLiteral("Договор"));
    m_coefficientEditorAction
        = makeAction(this, "spdEditorKoef", QStringLiteral("Редактор коэффициентов"),
                     QStringLiteral("Редактор коэффициентов"));
    m_parametersAction = makeAction(this, "spdTParametry", QStringLiteral("Параметры документа"),
                                    QStringLiteral("Параметры документа"));
    m_contractorAction = makeAction(this, "spdPodryad", QStringLiteral("Данные подрядчика"),
                                    QStringLiteral("Данные подрядчика"));
    m_customersAction = makeAction(this, "spdZakazAndObject", QStringLiteral("Заказчики и объекты"),
                                   QStringLiteral("Заказчики и объекты"));
    m_roomSchemesAction = makeAction(this, "spdShema", QStringLiteral("Схемы помещений"),
                                     QStringLiteral("Схемы помещений"));
    m_cashBookAction
        = makeAction(this, "spdKassaBook", QStringLiteral("Касса"), QStringLiteral("Касса"));
    // Colours of the text glyph icons for the actions with no standard icon.
    const QColor blue(0x2F, 0x5F, 0x8F), green(0x2E, 0x7D, 0x32), red(0xB7, 0x1C, 0x1C),
        grey(0x5F, 0x63, 0x68), brown(0x8B, 0x5A, 0x00);
    m_saveAsAction->setIcon(glyphIcon(QStringLiteral("…"), blue));
    m_invoiceAction->setIcon(glyphIcon(QStringLiteral("Сч"), brown));
    m_contractAction->setIcon(glyphIcon(QStringLiteral("Д"), brown));
    m_coefficientEditorAction->setIcon(glyphIcon(QStringLiteral("k"), grey));
    m_parametersAction->setIcon(glyphIcon(QStringLiteral("П"), grey));
    m_contractorAction->setIcon(glyphIcon(QStringLiteral("Пд"), blue));
    m_customersAction->setIcon(glyphIcon(QStringLiteral("З"), blue));
    m_roomSchemesAction->setIcon(glyphIcon(QStringLiteral("▦"), green));
    m_cashBookAction->setIcon(glyphIcon(QStringLiteral("₽"), green));
    // The File menu's save item is an action of its own, kept in step with the toolbar's save by
    // followModified and by the menu's aboutToShow.
    m_saveMenuAction = makeAction(this, "MSave", QStringLiteral("Сохранить"));

    connect(m_serverSaveAction, &QAction::triggered, this, &MainWindow::openServerFiles);
    connect(m_invoiceAction, &QAction::triggered, this, [this] { openInvoice(); });
    connect(m_contractAction, &QAction::triggered, this, &MainWindow::openContract);
    connect(m_cashBookAction, &QAction::triggered, this, &MainWindow::openCashBook);
    connect(m_roomSchemesAction, &QAction::triggered, this, &MainWindow::showRoomSchemes);
    connect(m_contractorAction, &QAction::triggered, this, &MainWindow::openContractorsWindow);
    connect(m_customersAction, &QAction::triggered, this, &MainWindow::openCustomersWindow);
    // Only these toolbar actions carry shortcuts; the File menu's Create and Open items are
    // separate actions without them.
    m_createAction->setShortcut(QKeySequence::New);
    m_openAction->setShortcut(QKeySequence::Open);
    connect(m_createAction, &QAction::triggered, this, &MainWindow::createDocument);
    connect(m_openAction, &QAction::triggered, this, &MainWindow::openDocument);
    connect(m_saveAsAction, &QAction::triggered, this, &MainWindow::saveDocumentAs);
    connect(m_coefficientEditorAction, &QAction::triggered, this, &MainWindow::editCoefficients);
    connect(m_parametersAction, &QAction::triggered, this, &MainWindow::editParameters);
    // Clean at start: nothing to save.
    m_saveAction->setEnabled(false);
    m_saveMenuAction->setEnabled(false);
    m_saveAction->setShortcut(QKeySequence::Save);
    // One lambda serves both save actions; the result of saveDocument is not used here.
    auto save = [this] {
        saveDocument();
    };
    connect(m_saveAction, &QAction::triggered, this, save);
    connect(m_saveMenuAction, &QAction::triggered, this, save);
}

void MainWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("Файл"));
    file->setObjectName(QStringLiteral("MFile"));
    m_documentsFolderAction = file->addAction(QStringLiteral("Папка по умолчанию для документов"));
    m_documentsFolderAction->setObjectName(QStringLiteral("MBossDir"));
    connect(m_documentsFolderAction, &QAction::triggered, this, &MainWindow::chooseDocumentsFolder);
    m_folderPerCustomerAction
        = file->addAction(QStringLiteral("Создавать папки для каждого заказчика"));
    m_folderPerCustomerAction->setObjectName(QStringLiteral("MCheckBossDir"));
    m_folderPerCustomerAction->setCheckable(true);
    // Checked by default until settings say otherwise.
    m_folderPerCustomerAction->setChecked(true);
    file->addSeparator();
    QAction *create = file->addAction(QStringLiteral("Создать"));
    QAction *open = file->addAction(QStringLiteral("Открыть"));
    connect(create, &QAction::triggered, this, &MainWindow::createDocument);
    connect(open, &QAction::triggered, this, &MainWindow::openDocument);
    m_findDocumentAction = file->addAction(QStringLiteral("Поиск документа в папках"));
    m_findDocumentAction->setObjectName(QStringLiteral("MFindDoc"));
    m_picturesAction = file->addAction(QStringLiteral("Открыть папку с изображениями"));
    m_picturesAction->setObjectName(QStringLiteral("MPicture"));
    connect(m_findDocumentAction, &QAction::triggered, this, &MainWindow::openDocumentSearch);
    connect(m_picturesAction, &QAction::triggered, this, &MainWindow::openPictures);
    m_recentMenu = file->addMenu(QStringLiteral("Последние документы"));
    m_recentMenu->setObjectName(QStringLiteral("MLastDoc"));
    file->addSeparator();
    file->addAction(m_saveMenuAction);
    QAction *saveAs = file->addAction(QStringLiteral("Сохранить как..."));
    QAction *server = file->addAction(QStringLiteral("Файлы на сервере"));
    file->addSeparator();
    // The File menu takes four of the export commands; mail goes into the Document menu through
    // the controller's separate mail menu action instead.
    for (ExportAction a :
         {ExportAction::Preview, ExportAction::Print, ExportAction::Pdf, ExportAction::Excel})
        file->addAction(m_export->command(a));
    connect(saveAs, &QAction::triggered, this, &MainWindow::saveDocumentAs);
    server->setObjectName(QStringLiteral("MServerFiles"));
    connect(server, &QAction::triggered, this, &MainWindow::openServerFiles);
    file->addSeparator();
    QAction *quit = file->addAction(QStringLiteral("Выход"));
    quit->setObjectName(QStringLiteral("MExit"));
    connect(quit, &QAction::triggered, this, &QWidget::close);
    // The menu item follows the save button's state.
    connect(file, &QMenu::aboutToShow, this,
            [this] { m_saveMenuAction->setEnabled(m_saveAction->isEnabled()); });

    QMenu *doc = menuBar()->addMenu(QStringLiteral("Документ"));
    // The Document menu gets the mail menu action, not the toolbar's mail command.
    doc->addAction(m_export->mailMenuCommand());
    for (QAction *a :
         {m_invoiceAction, m_contractAction, m_coefficientEditorAction, m_parametersAction,
          m_contractorAction, m_customersAction, m_roomSchemesAction})
        doc->addAction(a);

    QMenu *update = menuBar()->addMenu(QStringLiteral("Обновление"));
    m_updateCheckAction = update->addAction(QStringLiteral("Проверять обновление"));
    m_updateCheckAction->setObjectName(QStringLiteral("MUpdateCheck"));
    m_updateCheckAction->setCheckable(true);
    QAction *restore = update->addAction(QStringLiteral("Восстановить предыдущую версию"));
    m_newsAction = update->addAction(QStringLiteral("Получать информацию от автора"));
    m_newsAction->setObjectName(QStringLiteral("MNews"));
    m_newsAction->setCheckable(true);
    QAction *viewInfo = update->addAction(QStringLiteral("Посмотреть полученную информацию"));
    // OnlineMenu is given the update and news actions made here and drives them itself.
    m_onlineMenu = new OnlineMenu(this, m_updateCheckAction, restore, m_newsAction, viewInfo);
    connect(m_onlineMenu, &OnlineMenu::lastInfoChanged, this,
            [this](const QString &date) { m_settings.lastInfoDate = date; });
    connect(m_onlineMenu, &OnlineMenu::closeRequested, this, &QWidget::close);

    QMenu *contacts = menuBar()->addMenu(QStringLiteral("Контакты"));
    QAction *mail = contacts->addAction(QStringLiteral("Отправить письмо"));
    mail->setObjectName(QStringLiteral("MSendLetter"));
    QAction *phone = contacts->addAction(QStringLiteral("Номер телефона"));
    phone->setObjectName(QStringLiteral("MPhone"));
    QAction *web = contacts->addAction(QStringLiteral("Web страница"));
    web->setObjectName(QStringLiteral("MWeb"));
    connect(mail, &QAction::triggered, this, &MainWindow::mailSupport);
    connect(phone, &QAction::triggered, this, &MainWindow::callSupport);
    connect(web, &QAction::triggered, this, &MainWindow::openWebPage);

    // Help is an action placed straight on the menu bar, not a menu.
    QAction *help = menuBar()->addAction(QStringLiteral("Справка"));
    help->setObjectName(QStringLiteral("MHelp"));
    help->setShortcut(QKeySequence::HelpContents);
    connect(help, &QAction::triggered, this, &MainWindow::openHelp);
    // Parented to the window, so no pointer to it is kept.
    new HelpKey([this](QWidget *from) { showHelpFrom(from); }, this);
}

void MainWindow::buildToolBar()
{
    QToolBar *bar = addToolBar(QStringLiteral("Документ"));
    bar->setObjectName(QStringLiteral("ToolBarMain"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(24, 24));
    for (QAction *a :
         {m_createAction, m_openAction, m_saveAction, m_saveAsAction, m_serverSaveAction})
        bar->addAction(a);
    bar->addSeparator();
    // The toolbar shows all five export commands, Mail included.
    for (ExportAction a : {ExportAction::Preview, ExportAction::Print, ExportAction::Pdf,
                           ExportAction::Excel, ExportAction::Mail})
        bar->addAction(m_export->command(a));
    bar->addSeparator();
    for (QAction *a :
         {m_invoiceAction, m_contractAction, m_coefficientEditorAction, m_parametersAction,
          m_contractorAction, m_customersAction, m_roomSchemesAction, m_cashBookAction})
        bar->addAction(a);
    bar->addSeparator();

    // The first mode names what it does: no office suite is driven here, the
    // program writes its documents itself. The stored index is unchanged.
    m_exportRouteBox = combo(bar, "PopupBoxExport",
                             {QStringLiteral("Сама программа"), QStringLiteral("Руво-М")});
    m_exportRouteBox->setToolTip(
        QStringLiteral("Режим обработки документов: «Сама программа» пишет таблицы, документы и "
                       "PDF сама; «Руво-М» передаёт задания приложению «Руво-М»"));
    bar->addWidget(m_exportRouteBox);
    // activated fires only on a choice by the user, so setExportRoute, which opens or closes the
    // listener, is not run when code sets the index.
    connect(m_exportRouteBox, &QComboBox::activated, this, &MainWindow::setExportRoute);

    m_viewModeButton = new QToolButton(bar);
    m_viewModeButton->setObjectName(QStringLiteral("PopupMenuView"));
    m_viewModeButton->setText(QStringLiteral("Вид"));
    m_viewModeButton->setPopupMode(QToolButton::InstantPopup);
    auto *viewMenu = new QMenu(m_viewModeButton);
    auto *group = new QActionGroup(viewMenu);
    // The index of each mode is what setViewMode receives: 0 for 50/50, 1 for the estimate only, 2
    // for the rates only.
    const QStringList modes
        = {QStringLiteral("50/50"), QStringLiteral("Смета"), QStringLiteral("Расценки")};
    for (int i = 0; i < modes.size(); ++i) {
        QAction *a = viewMenu->addAction(modes.at(i));
        a->setCheckable(true);
        // Only the first mode starts checked; the action group keeps one checked at a time.
        a->setChecked(i == 0);
        group->addAction(a);
        m_viewModeActions << a;
        // i is captured by value, so each action passes its own mode index.
        connect(a, &QAction::triggered, this, [this, i] { setViewMode(i); });
    }
    m_viewModeButton->setMenu(viewMenu);
    bar->addWidget(m_viewModeButton);
}

QWidget *MainWindow::buildDocumentArea()
{
    auto *area = new QWidget;
    area->setObjectName(QStringLiteral("LayoutDoc"));
    auto *outer = new QVBoxLayout(area);
    outer->setContentsMargins(2, 2, 2, 2);

    m_docSplitter = new QSplitter(Qt::Horizontal, area);
    m_docSplitter->setObjectName(QStringLiteral("SplitterDoc"));
    outer->addWidget(m_docSplitter);

    // Left panel: customer, object, contractor, template, VAT mode,
    // coefficients. When the document area is too low for them one under
    // another, the coefficients stand beside the rest.
    auto *leftScroll = new VerticalScrollArea;
    leftScroll->setObjectName(QStringLiteral("PanelDocLeft"));
    m_documentLeftPanel = leftScroll;
    // A ColumnsWidget holding two columns, the pickers and the coefficients.
    auto *leftContents = new ColumnsWidget;
    leftContents->layout()->setContentsMargins(2, 2, 2, 2);
    auto *left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    auto *form = new QFormLayout;
    m_customerBox = combo(leftContents, "ComboBoxZakaz", {}, true);
    m_objectBox = combo(leftContents, "ComboBoxObject", {}, true);
    m_contractorBox = combo(leftContents, "ComboBoxPodryad", {}, true);
    // Text typed into these editable boxes is not added to their lists.
    for (QComboBox *box : {m_customerBox, m_objectBox, m_contractorBox})
        box->setInsertPolicy(QComboBox::NoInsert);
    auto *btnPodryad = new QPushButton(QStringLiteral("Данные подрядчика"), leftContents);
    btnPodryad->setObjectName(QStringLiteral("btnPodryad"));
    m_contractorButton = btnPodryad;
    connect(btnPodryad, &QPushButton::clicked, this, &MainWindow::openContractorsWindow);
    m_templateBox = combo(leftContents, "ComboBoxShablon");
    form->addRow(QStringLiteral("Заказчик"), m_customerBox);
    form->addRow(QStringLiteral("Объект"), m_objectBox);
    form->addRow(QStringLiteral("Подрядчик"), m_contractorBox);
    form->addRow(QString(), btnPodryad);
    form->addRow(QStringLiteral("Шаблон"), m_templateBox);
    left->addLayout(form);
    // Each picker forwards to its own setter by name: the sanitizer's build
    // misread a setter called through a member pointer from a slot.
    connect(m_customerBox, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        // While the session is loading a document the boxes are filled from it; the guard keeps
        // that filling from being written back as an edit.
        if (!m_session.isLoading())
            m_session.setCustomer(text);
    });
    connect(m_objectBox, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        if (!m_session.isLoading())
            m_session.setObject(text);
    });
    connect(m_contractorBox, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        if (!m_session.isLoading())
            m_session.setContractor(text);
    });
    // A second handler on the same signal; Qt calls it after setCustomer, in connection order, and
    // it forgets m_documentDialogFolder when the user changes the customer.
    connect(m_customerBox, &QComboBox::currentTextChanged, this, [this] {
        if (!m_session.isLoading())
            m_documentDialogFolder.clear();
    });
    connect(m_templateBox, &QComboBox::activated, this, &MainWindow::chooseTemplate);
    auto *nds = new QGroupBox(QStringLiteral("Отношение НДС к сумме"), leftContents);
    nds->setObjectName(QStringLiteral("RadioGroupNDS"));
    m_vatModeGroup = nds;
    // One above the other, to keep the panel narrow when the coefficients
    // stand beside it.
    auto *ndsLayout = new QVBoxLayout(nds);
    // "Сумма + НДС" is the default until the estimate reports its VAT row.
    m_vatOnTopRadio = new QRadioButton(QStringLiteral("Сумма + НДС"), nds);
    m_vatOnTopRadio->setObjectName(QStringLiteral("rbtSumma"));
    m_vatOnTopRadio->setChecked(true);
    m_vatIncludedRadio = new QRadioButton(QStringLiteral("В том числе"), nds);
    m_vatIncludedRadio->setObjectName(QStringLiteral("rbtVtomChisle"));
    ndsLayout->addWidget(m_vatOnTopRadio);
    ndsLayout->addWidget(m_vatIncludedRadio);
    // Both radios call one slot; clicked fires only for clicks by the user, so the setChecked
    // calls from vatRowChanged below do not call it again.
    connect(m_vatOnTopRadio, &QRadioButton::clicked, this, &MainWindow::applyVatSwitch);
    connect(m_vatIncludedRadio, &QRadioButton::clicked, this, &MainWindow::applyVatSwitch);
    nds->hide(); // shown when the coefficient set has a VAT row
    left->addWidget(nds);
    auto *koef = new QGroupBox(QStringLiteral("Коэффициенты"), leftContents);
    koef->setObjectName(QStringLiteral("KoefBox"));
    m_coefficientBox = koef;
    auto *koefLayout = new QVBoxLayout(koef);
    koefLayout->setContentsMargins(2, 2, 2, 2);
    left->addStretch();
    leftContents->addColumn(left, 0);
    auto *coefficients = new QVBoxLayout;
    coefficients->setContentsMargins(0, 0, 0, 0);
    coefficients->addWidget(koef, 1);
    leftContents->addColumn(coefficients);
    leftScroll->setContents(leftContents);
    m_docSplitter->addWidget(m_documentLeftPanel);

    // Centre: header, the estimate and brigade tabs, the totals.
    auto *centre = new QWidget;
    auto *c = new QVBoxLayout(centre);
    c->setContentsMargins(0, 0, 0, 0);
    m_header = new DocumentHeader(m_session, centre);
    connect(m_header, &DocumentHeader::headingTextsRequested, this, &MainWindow::editHeadingTexts);
    connect(m_header, &DocumentHeader::parametersRequested, this, &MainWindow::editParameters);
    connect(m_header, &DocumentHeader::kindChosen, this, [this](DocumentKind kind) {
        setDocumentKind(kind);
        if (kind == DocumentKind::Ks2Act)
            showKs2Act();
    });
    // The choice is written to the ini file at once; a failure only shows on the status line.
    connect(m_header, &DocumentHeader::datedPrefixSwitched, this, [this](bool on) {
        try {
            // The file is opened inside try, so an Error from opening it is caught too.
            IniFile ini(m_paths.iniFile());
            settings::datedNumberPrefix.write(ini, on);
        } catch (const Error &e) {
            showStatus(e.message());
        }
    });
    c->addWidget(m_header);

    m_documentTabs = new QTabWidget(centre);
    m_documentTabs->setObjectName(QStringLiteral("TabControl1"));
    m_estimate = new EstimateTab(m_session);
    connect(m_estimate, &EstimateTab::modified, this, &MainWindow::markModified);
    connect(m_estimate, &EstimateTab::statusText, this, &MainWindow::showStatus);
    // The VAT box is shown only while the coefficient set has a VAT row, and the radios take the
    // row's mode.
    connect(m_estimate, &EstimateTab::vatRowChanged, this, [this](bool present, bool included) {
        m_vatModeGroup->setVisible(present);
        m_vatIncludedRadio->setChecked(included);
        m_vatOnTopRadio->setChecked(!included);
    });
    m_costBreakdownButton
        = toolButton(m_estimate->totalsRow(), "spdViewKoef", QStringLiteral("Детализация"),
                     QStringLiteral("Детализация расходов/коэффициентов"));
    connect(m_costBreakdownButton, &QToolButton::clicked, this, &MainWindow::toggleCostBreakdown);
    // The cast takes the totals row's layout to be a QHBoxLayout; the detail button goes in at
    // position 6 of it.
    static_cast<QHBoxLayout *>(m_estimate->totalsRow()->layout())
        ->insertWidget(6, m_costBreakdownButton);
    auto *tab1 = m_estimate;
    m_documentTabs->addTab(tab1, QStringLiteral("Новый документ"));

    m_brigadeTab = new BrigadeTab(m_session);
    connect(m_brigadeTab, &BrigadeTab::statusText, this, &MainWindow::showStatus);
    // The brigade settings are mirrored into m_settings; m_catalogue is still null while this area
    // is built, hence the check.
    connect(m_brigadeTab, &BrigadeTab::settingsChanged, this, [this] {
        m_settings.brigadeByFactor = m_brigadeTab->byFactor();
        m_settings.brigadeFactor = m_brigadeTab->defaultFactor();
        if (m_catalogue)
            m_catalogue->setDefaultBrigadeFactor(m_settings.brigadeFactor);
    });
    m_documentTabs->addTab(m_brigadeTab, QStringLiteral("Для бригады"));
    // The brigade tab's panel button sits in the tab bar's corner and shows only while that tab is
    // current.
    m_documentTabs->setCornerWidget(m_brigadeTab->panelButton(), Qt::TopRightCorner);
    m_brigadeTab->panelButton()->hide();
    connect(m_documentTabs, &QTabWidget::currentChanged, this, &MainWindow::showDocumentTab);
    c->addWidget(m_documentTabs, 1);
    // The totals serve both tabs: the brigade tab shows its own total there.
    c->addWidget(m_estimate->totalsRow());
    // The words label is moved into the centre layout in the same way as the totals row, below
    // both tabs.
    c->addWidget(m_estimate->wordsLabel());
    m_docSplitter->addWidget(centre);

    // Right panel: the room calculator and its show button.
    m_documentRightPanel = new QWidget;
    m_documentRightPanel->setObjectName(QStringLiteral("PanelDocRight"));
    auto *right = new QVBoxLayout(m_documentRightPanel);
    right->setContentsMargins(2, 2, 2, 2);
    // Without storage no room editor is made, and RoomPanel gets a null editor; showRoomSchemes
    // checks for that.
    if (m_storage->hasStorage()) {
        m_roomEditor = new RoomSchemeEditor(m_session, this);
        m_roomEditor->hide();
        connect(m_roomEditor, &RoomSchemeEditor::modified, this, &MainWindow::markModified);
    }
    auto *roomPanel = new RoomPanel(m_roomEditor, *m_estimate, m_documentRightPanel);
    m_roomPanel = roomPanel;
    QToolButton *closeRoom = roomPanel->closeButton();
    m_roomLinkButton = toolButton(m_documentRightPanel, "spdLinkShem", QStringLiteral("Схемы"),
                                  QStringLiteral("Показать панель Схемы"));
    right->addWidget(m_roomPanel);
    right->addWidget(m_roomLinkButton);
    right->addStretch();
    // The close and link buttons swap places: closing the panel shows the link button, and the
    // link button brings the panel back.
    connect(closeRoom, &QToolButton::clicked, this, [this] {
        m_roomPanel->hide();
        m_roomLinkButton->show();
    });
    connect(m_roomLinkButton, &QToolButton::clicked, this, [this] {
        m_roomLinkButton->hide();
        m_roomPanel->show();
    });
    m_docSplitter->addWidget(m_documentRightPanel);
    // The centre (index 1) takes the extra width when the splitter grows; the side panels keep
    // theirs.
    m_docSplitter->setStretchFactor(1, 1);
    return area;
}

void MainWindow::showDocumentTab(int index)
{
    const bool brigade = index == 1;
    // The rows are edited on the estimate tab only; the room calculator
    // writes into them, so it rests while the brigade tab is shown.
    m_estimate->setRowToolsEnabled(!brigade);
    m_documentRightPanel->setEnabled(!brigade);
    m_session.setBrigadeShown(brigade);
    m_brigadeTab->panelButton()->setVisible(brigade);
    if (brigade) {
        // -1 stands for no current row in the grid.
        const int row = m_session.grid().hasCurrentRow() ? m_session.grid().currentRow() : -1;
        // Parameters are pushed to the session before the brigade tab is rebuilt from it.
        syncParams();
        m_brigadeTab->rebuild(row);
        return;
    }
    // Back on the estimate tab the totals are computed again, since the totals row also served the
    // brigade tab.
    computeTotals();
    m_estimate->view()->setFocus();
}

QWidget *MainWindow::buildCatalogueArea()
{
    m_catalogue = new CataloguePanel(m_paths);
    connect(m_catalogue, &CataloguePanel::statusText, this, &MainWindow::showStatus);
    // Unlike setExportRoute, this follows currentIndexChanged, so the catalogue also follows route
    // changes made by code; the call after it sets the starting mode.
    connect(m_exportRouteBox, &QComboBox::currentIndexChanged, m_catalogue,
            [this](int index) { m_catalogue->setCompanionMode(index == 1); });
    m_catalogue->setCompanionMode(m_exportRouteBox->currentIndex() == 1);
    connect(m_catalogue, &CataloguePanel::viewModeRequested, this, &MainWindow::setViewMode);
    connect(m_catalogue, &CataloguePanel::transferRequested, this,
            [this](const CatalogueRow &row, const QString &resursTable) {
                // A transferred row always goes to the estimate tab, which is made current first.
                m_documentTabs->setCurrentIndex(0);
                m_estimate->transferFromCatalogue(row, resursTable);
            });
    connect(m_catalogue, &CataloguePanel::currencyChanged, this,
            [this](int index) { m_estimate->setCurrency(index); });
    m_catalogue->setSession(&m_session);
    connect(m_catalogue, &CataloguePanel::brigadeModeChanged, this,
            [this](bool on) { m_brigadeTab->followCatalogueMode(on); });
    connect(m_brigadeTab, &BrigadeTab::catalogueModeRequested, m_catalogue,
            &CataloguePanel::followBrigadeTab);
    // New brigade prices in the catalogue show at once on the brigade tab.
    connect(m_catalogue, &CataloguePanel::ratesEdited, this, [this] {
        // Only while the brigade tab is current; the row kept is the brigade view's current one.
        if (m_documentTabs->currentIndex() == 1)
            m_brigadeTab->rebuild(m_brigadeTab->view()->currentIndex().row());
    });
    connectWarehouse();
    connect(m_catalogue, &CataloguePanel::estimateMaterialsChanged, &m_session,
            &EstimateSession::materialsEdited);
    return m_catalogue;
}

void MainWindow::buildCentral()
{
    m_centreSplitter = new QSplitter(Qt::Vertical, this);
    m_centreSplitter->setObjectName(QStringLiteral("SplitterCentre"));
    m_centreSplitter->setHandleWidth(12);
    // Neither area can be dragged down to nothing.
    m_centreSplitter->setChildrenCollapsible(false);
    m_documentArea = buildDocumentArea();
    QWidget *catalogue = buildCatalogueArea();
    m_centreSplitter->addWidget(m_documentArea);
    m_centreSplitter->addWidget(catalogue);
    setCentralWidget(m_centreSplitter);
}

int MainWindow::documentAreaHeight() const
{
    // value(0) gives 0 if the splitter has no sizes.
    return m_centreSplitter->sizes().value(0);
}

void MainWindow::showStatus(const QString &text)
{
    m_statusLabel->setText(text);
}

void MainWindow::showError(const QString &text)
{
    Prompts::instance().error(this, text);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // startUp runs once, on the first show, after the window is on screen.
    if (!m_startupDone) {
        m_startupDone = true;
        startUp();
    }
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The default split is applied on every resize, whatever the view mode; in the single-area
    // modes the hidden area still gets its share.
    applyDefaultSplit();
}

void MainWindow::applyDefaultSplit()
{
    // The resize rule does not consult the view mode.
    const int client = m_centreSplitter->height();
    // Worked numbers: a splitter 800 high with its 12-pixel handle gives top 800/2 - 50 = 350 and
    // bottom 800 - 12 - 350 = 438; std::max keeps both at least 0 for tiny heights.
    const int top = std::max(0, client / 2 - 50);
    m_centreSplitter->setSizes({top, std::max(0, client - m_centreSplitter->handleWidth() - top)});
}

void MainWindow::setViewMode(int index)
{
    m_viewMode = index;
    // "Смета" and "Расценки" give the whole height to one area; the other is
    // hidden rather than squeezed to a strip of cut controls.
    m_documentArea->setVisible(index != 2);
    m_catalogue->setVisible(index != 1);
    if (index == 0)
        applyDefaultSplit();
    // value() gives null for an index outside the modes, and nothing is checked then.
    if (QAction *a = m_viewModeActions.value(index))
        a->setChecked(true);
    // The detail drawer belongs to the "50/50" view only.
    m_costBreakdownButton->setEnabled(index == 0);
    if (index != 0 && m_costBreakdown)
        m_costBreakdown->hide();
}

void MainWindow::startUp()
{
    applyDefaultSplit();
    // 2-3. The version is compiled in; no installer or client library to pick.
    setWindowTitle(programTitle());
    // Without storage the settings are never read and m_settingsRead stays false, so mayClose
    // writes nothing back.
    if (!m_storage->hasStorage())
        return;
    try {
        const Startup::Result r = Startup::run(*m_storage->databases());
        m_settings = r.settings;
        m_online = r.online;
        m_startupMessage = r.templateError;
    } catch (const Error &e) {
        // The settings were not read: writing them back at close would
        // replace the user's with the defaults.
        showOutcome(
            this,
            Outcome::failed(QStringLiteral("Запуск не завершён: %1\n\nНастройки программы при "
                                           "выходе не изменятся. Восстановите повреждённый "
                                           "файл из резервной копии и запустите программу "
                                           "снова.")
                                .arg(e.message()),
                            Outcome::fromError(e).details()));
        // Returning here leaves m_settingsRead false as well, so the settings file stays untouched
        // at close.
        return;
    }
    applyStartupSettings();
    m_settingsRead = true;
    // 11. The catalogue is read once and a new document made. The catalogue's
    // currency box holds the currency of the windows, so it takes the stored
    // one before the document is made from it.
    m_session.setCurrency(m_settings.currency);
    // The catalogue must have the stored currency before buildDocumentServices makes the document
    // from it.
    buildDocumentServices();
    {
        // The signature lines start as the user last set them.
        EstimateSession::LoadingScope loading(m_session);
        DocumentParams p = m_session.params();
        p.checkedByOn = m_settings.checkedByShown;
        p.compiledByOn = m_settings.compiledByShown;
        m_session.setParams(p);
        m_paramsDialog->setParams(p);
    }
    m_catalogue->setStore(m_storage->catalogueStore());
    m_catalogue->setRemoteServer(m_online.catalogueServer, m_online.userId);
    m_catalogue->start(m_settings.currency, m_settings.brigadeView);
    m_brigadeTab->setSettings(m_settings.brigadeByFactor, m_settings.brigadeFactor);
    m_catalogue->setDefaultBrigadeFactor(m_brigadeTab->defaultFactor());
    // No width kept yet (a first start): the category names show whole.
    if (m_settings.catalogueTreeWidth == settings::catalogueTreeWidth.fallback())
        m_catalogue->fitTreeToNames();
    // 14. The recent documents submenu, with no file of this run to record yet.
    recordRecentDocument();
    // A file given to the start is opened without a new document made first
    // and thrown away; one that does not open leaves the new document.
    const QString startFile = std::exchange(m_startFile, QString());
    // A new document is made only when no file was given or the given one did not open.
    if (startFile.isEmpty() || !openFile(startFile))
        newDocument();
    // Shown last: the catalogue's reading puts the selected rate there.
    QStringList notes;
    if (!m_startupMessage.isEmpty())
        notes << m_startupMessage;
    if (!m_session.wordListNote().isEmpty())
        notes << m_session.wordListNote();
    // Both notes, when present, share the status line joined by "; ".
    if (!notes.isEmpty())
        showStatus(notes.join(QStringLiteral("; ")));
    m_estimate->view()->setFocus();
}

void MainWindow::editHeadingTexts()
{
    HeadingTextsDialog window(this);
    window.setTexts(m_settings.headings);
    // The dialog's texts are taken even when it is cancelled; only "Ок" writes them to the ini
    // file.
    const bool ok = Prompts::instance().runDialog(window) == QDialog::Accepted;
    // Edited texts stay in use until the program ends; "Ок" also stores them.
    const HeadingTexts t = window.texts();
    m_settings.headings = t;
    if (ok) {
        runShown(this, [&] {
            IniFile ini(m_paths.iniFile());
            t.store(ini);
        });
    }
    // The template list is rebuilt from the texts and set back to its first entry in both cases.
    m_templateBox->clear();
    m_templateBox->addItems(TemplateSelector::names(t));
    m_templateBox->setCurrentIndex(0);
}

void MainWindow::markModified()
{
    // Changes made while the session is loading do not count as edits.
    if (!m_session.isLoading())
        m_session.setModified(true);
}

void MainWindow::followModified(bool modified)
{
    m_saveAction->setEnabled(modified);
    m_saveMenuAction->setEnabled(modified);
}

void MainWindow::followPath()
{
    m_documentTabs->setTabText(0, m_session.title());
}

bool MainWindow::askToSaveChanges()
{
    // Returns false when the user cancels or the save fails; Yes saves through saveDocument, No
    // goes on without saving.
    return m_session.resolveUnsavedChanges(
        [this](const QString &text) {
            switch (Prompts::instance().askYesNoCancel(this, text)) {
            case Prompts::Answer::Yes:
                return EstimateSession::SaveAnswer::Yes;
            case Prompts::Answer::No:
                return EstimateSession::SaveAnswer::No;
            case Prompts::Answer::Cancel:
                break;
            }
            // Cancel, and any answer not listed, maps to Cancel.
            return EstimateSession::SaveAnswer::Cancel;
        },
        [this] { return saveDocument(); });
}

bool MainWindow::mayClose()
{
    // Unsaved work is resolved in order: the document, then a materials list, then catalogue
    // rates; any refusal keeps the window open with nothing closed yet.
    if (!askToSaveChanges())
        return false;
    // A materials list or rates being edited are work as well.
    if (m_catalogue && !m_catalogue->materialsPanel()->resolvePendingEdits())
        return false;
    if (m_catalogue && !m_catalogue->resolvePendingEdits())
        return false;
    // Storage and the listener are closed before the settings are written.
    m_storage->closeAll();
    m_listener.close();
    // Settings are written only if they were read at start and storage exists; a failed write is
    // shown by runShown and closing still goes on.
    if (!m_settingsRead || !m_storage->hasStorage())
        return true;
    runShown(this, [&] {
        IniFile ini(m_paths.iniFile());
        AppSettings::writeClose(ini, collectCloseSettings());
    });
    return true;
}

void MainWindow::finishClose()
{
    // The update package was handed to the system's installer at
    // «Установить»; nothing is started from the working folder here.
    // The companion's preview window is closed by the companion itself here:
    // there is no window to find and message on this platform.
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Once mayClose has agreed, m_closing makes a later close event pass without asking again.
    if (!m_closing) {
        if (!mayClose()) {
            event->ignore();
            return;
        }
        m_closing = true;
        // A conversion still running is stopped; its result has no window
        // left to go to.
        m_export->cancel();
        finishClose();
    }
    event->accept();
}

void MainWindow::recordRecentDocument()
{
    if (!m_parties)
        return;
    runShown(this, [this] {
        // An empty path is passed when the document has no file; the menu is rebuilt from the list
        // that recordRecent returns.
        rebuildRecentMenu(
            m_parties->recordRecent(m_session.hasFile() ? m_session.filePath() : QString()));
    });
}

void MainWindow::rebuildRecentMenu(const QStringList &paths)
{
    // An empty list leaves the menu as it was.
    if (paths.isEmpty())
        return;
    m_recentMenu->clear();
    for (const QString &path : paths) {
        QString text = path;
        // '&' is doubled so Qt shows it instead of taking it as a mnemonic: "A&B" is shown as
        // typed, not as "AB" with B underlined.
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *a = m_recentMenu->addAction(text);
        // The action's data keeps the path unescaped for opening.
        a->setData(path);
        connect(a, &QAction::triggered, this,
                [this, a] { openRecentDocument(a->data().toString()); });
    }
}

void MainWindow::openRecentDocument(const QString &path)
{
    // Unsaved changes are resolved first; a cancel leaves the current document open.
    if (!askToSaveChanges())
        return;
    openFile(path);
}

bool MainWindow::isBusy() const
{
    return m_export->isBusy();
}

void MainWindow::exportDocument(ExportAction action)
{
    m_export->run(action);
}

void MainWindow::setExportRoute(int index)
{
    // Syncs the box when the route is set by code.
    if (m_exportRouteBox->currentIndex() != index)
        m_exportRouteBox->setCurrentIndex(index);
    if (index == 1) {
        // A failure to open the listener is reported once per run, naming LocalListener::kPort and
        // the listener's error text.
        if (!m_listener.open() && !m_listenerErrorShown) {
            m_listenerErrorShown = true;
            showStatus(
                QStringLiteral("Порт %1 занят: команды Руво-менеджера не будут приниматься (%2)")
                    .arg(LocalListener::kPort)
                    .arg(m_listener.errorText()));
        }
    } else {
        m_listener.close();
    }
    // Mail is enabled or disabled again for the new route.
    m_export->followRoute();
}

void MainWindow::onListenerCommand(ListenerCommand command)
{
    // The command is emitted to others before this window handles it.
    emit listenerCommand(command);
    switch (command) {
    case ListenerCommand::ImportPriceEnd:
        m_catalogue->reloadAfterImport();
        return;
    case ListenerCommand::ImportMatEnd:
        m_catalogue->showMaterialsList();
        return;
    case ListenerCommand::BeforeExport:
        // The companion's request before an export opens the preview, the same as the Preview
        // command.
        exportDocument(ExportAction::Preview);
        return;
    case ListenerCommand::Contract:
        // trigger() runs the contract through the same path as the user's click.
        m_contractAction->trigger();
        return;
    case ListenerCommand::None:
        return;
    }
}

void MainWindow::showRoomSchemes()
{
    // m_roomEditor is null when there was no storage at build time.
    if (!m_roomEditor)
        return;
    m_roomEditor->show();
    m_roomEditor->raise();
    m_roomEditor->activateWindow();
}

} // namespace ruvo
