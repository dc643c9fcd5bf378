#include "ui/app/MainWindow.h"

#include "Version.h"
#include "core/app/ContactLinks.h"
#include "core/app/RecentDocuments.h"
#include "core/app/Startup.h"
#include "core/coefficients/DocumentCoefficients.h"
#include "core/data/IniFile.h"
#include "core/data/Databases.h"
#include "core/data/SettingsKeys.h"
#include "core/output/CompanionLauncher.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/HeadingTexts.h"
#include "ui/app/GlyphIcon.h"
#include "ui/catalogue/CataloguePanel.h"
#include "ui/coefficients/CoefficientPanel.h"
#include "ui/coefficients/CostBreakdownDrawer.h"
#include "ui/estimate/EstimateTab.h"
#include "ui/estimate/DocumentParamsDialog.h"
#include "ui/output/HeadingTextsDialog.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ruvo {

namespace {

const QString kSaveQuestion = QStringLiteral("Сохранить изменения?");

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

// A command whose subsystem is not part of the program yet: shown, disabled.
void notYet(QAction *a)
{
    a->setEnabled(false);
}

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

QTableView *headerOnlyGrid(QWidget *parent, const char *name, const QStringList &headers,
                           const QList<int> &hidden)
{
    auto *view = new QTableView(parent);
    view->setObjectName(QString::fromLatin1(name));
    auto *model = new QStandardItemModel(0, int(headers.size()), view);
    model->setHorizontalHeaderLabels(headers);
    view->setModel(model);
    for (int c : hidden)
        view->setColumnHidden(c, true);
    view->verticalHeader()->setVisible(false);
    view->horizontalHeader()->setHighlightSections(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setAlternatingRowColors(false);
    return view;
}

QComboBox *combo(QWidget *parent, const char *name, const QStringList &items = {},
                 bool editable = false)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    c->setEditable(editable);
    return c;
}

int widthOf(double stored, int fallback)
{
    return stored > 0 && stored < 5000 ? int(stored) : fallback;
}

} // namespace

MainWindow::MainWindow(const WorkPaths &paths, QWidget *parent)
    : QMainWindow(parent), m_paths(paths), m_version(QStringLiteral(RUVO_VERSION))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Руво-Смета"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/ruvo-smeta.svg")));

    askYesNoCancel = [this](const QString &text) {
        return QMessageBox::question(this, QStringLiteral("Руво-Смета"), text,
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                     QMessageBox::Yes);
    };
    saveDocument = [this] {
        return spdSaveClick();
    };
    openDocument = [this](const QString &path) {
        openFile(path);
    };
    askYesNo = [this](const QString &text) {
        return QMessageBox::question(this, QStringLiteral("Руво-Смета"), text,
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    };

    // 1. The screen's work area, top-left corner.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        setGeometry(area);
        move(area.topLeft());
    }
    // 3. The three folders (failures are not reported; start-up goes on).
    m_paths.ensureFolders();

    buildActions();
    buildMenus();
    buildToolBar();
    buildCentral();

    // 7. A centred label filling the status bar.
    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("StatusLabel"));
    m_statusLabel->setAlignment(Qt::AlignCenter);
    statusBar()->addWidget(m_statusLabel, 1);

    // 9. The listener exists from now on, opened only in companion mode.
    connect(&m_listener, &LocalListener::commandReceived, this, &MainWindow::onListenerCommand);
}

MainWindow::~MainWindow()
{
    // Children are deleted by QWidget's destructor, after the members: the
    // windows that write through the coefficient binding must go while it is
    // still there, and no focus-out of a dying editor may reach a handler.
    for (QObject *child : findChildren<QObject *>())
        child->blockSignals(true);
    delete m_paramsDialog;
    delete m_koefPanel;
    delete m_costBreakdown;
}

void MainWindow::buildActions()
{
    spdCreate = makeAction(this, "spdCreate", QStringLiteral("Создать"),
                           QStringLiteral("Создать документ"), QStyle::SP_FileIcon);
    spdOpen = makeAction(this, "spdOpen", QStringLiteral("Открыть"),
                         QStringLiteral("Открыть документ"), QStyle::SP_DialogOpenButton);
    spdSave = makeAction(this, "spdSave", QStringLiteral("Сохранить"),
                         QStringLiteral("Сохранить документ"), QStyle::SP_DialogSaveButton);
    spdSaveKak = makeAction(this, "spdSaveKak", QStringLiteral("Сохранить как..."),
                            QStringLiteral("Сохранить как..."));
    spdServerSave = makeAction(this, "spdServerSave", QStringLiteral("Файлы на сервере"),
                               QStringLiteral("Файлы на сервере"), QStyle::SP_DriveNetIcon);
    spdPreView
        = makeAction(this, "spdPreView", QStringLiteral("Предварительный просмотр"),
                     QStringLiteral("Предварительный просмотр"), QStyle::SP_FileDialogContentsView);
    spdPrint = makeAction(this, "spdPrint", QStringLiteral("Печать"), QStringLiteral("Печать"));
    spdPDF = makeAction(this, "spdPDF", QStringLiteral("Экспорт в формат PDF"),
                        QStringLiteral("Экспорт документа в формат PDF"));
    spdExcel = makeAction(this, "spdExcel", QStringLiteral("Экспорт в формат Excel"),
                          QStringLiteral("Экспорт в формат Excel"));
    spdMail
        = makeAction(this, "spdMail", QStringLiteral("Отправить по почте смету в формате Excel"),
                     QStringLiteral("Отправить по почте смету в формате Excel"));
    spdAccount = makeAction(this, "spdAccount", QStringLiteral("Выписать счёт"),
                            QStringLiteral("Выписать счёт"));
    spdContract
        = makeAction(this, "spdContract", QStringLiteral("Договор"), QStringLiteral("Договор"));
    spdEditorKoef = makeAction(this, "spdEditorKoef", QStringLiteral("Редактор коэффициентов"),
                               QStringLiteral("Редактор коэффициентов"));
    spdTParametry = makeAction(this, "spdTParametry", QStringLiteral("Параметры документа"),
                               QStringLiteral("Параметры документа"));
    spdPodryad = makeAction(this, "spdPodryad", QStringLiteral("Данные подрядчика"),
                            QStringLiteral("Данные подрядчика"));
    spdZakazAndObject = makeAction(this, "spdZakazAndObject", QStringLiteral("Заказчики и объекты"),
                                   QStringLiteral("Заказчики и объекты"));
    spdShema = makeAction(this, "spdShema", QStringLiteral("Схемы помещений"),
                          QStringLiteral("Схемы помещений"));
    spdKassaBook
        = makeAction(this, "spdKassaBook", QStringLiteral("Касса"), QStringLiteral("Касса"));
    const QColor blue(0x2F, 0x5F, 0x8F), green(0x2E, 0x7D, 0x32), red(0xB7, 0x1C, 0x1C),
        grey(0x5F, 0x63, 0x68), brown(0x8B, 0x5A, 0x00);
    spdSaveKak->setIcon(glyphIcon(QStringLiteral("…"), blue));
    spdPrint->setIcon(glyphIcon(QStringLiteral("Печ"), grey));
    spdPDF->setIcon(glyphIcon(QStringLiteral("PDF"), red));
    spdExcel->setIcon(glyphIcon(QStringLiteral("XLS"), green));
    spdMail->setIcon(glyphIcon(QStringLiteral("@"), blue));
    spdAccount->setIcon(glyphIcon(QStringLiteral("Сч"), brown));
    spdContract->setIcon(glyphIcon(QStringLiteral("Д"), brown));
    spdEditorKoef->setIcon(glyphIcon(QStringLiteral("k"), grey));
    spdTParametry->setIcon(glyphIcon(QStringLiteral("П"), grey));
    spdPodryad->setIcon(glyphIcon(QStringLiteral("Пд"), blue));
    spdZakazAndObject->setIcon(glyphIcon(QStringLiteral("З"), blue));
    spdShema->setIcon(glyphIcon(QStringLiteral("▦"), green));
    spdKassaBook->setIcon(glyphIcon(QStringLiteral("₽"), green));
    MSave = makeAction(this, "MSave", QStringLiteral("Сохранить"));
    MSendMail
        = makeAction(this, "MSendMail", QStringLiteral("Отправить по почте смету в формате Excel"));

    for (QAction *a :
         {spdServerSave, spdPreView, spdPrint, spdPDF, spdExcel, spdMail, spdAccount, spdContract,
          spdPodryad, spdZakazAndObject, spdShema, spdKassaBook, MSendMail})
        notYet(a);
    spdCreate->setShortcut(QKeySequence::New);
    spdOpen->setShortcut(QKeySequence::Open);
    connect(spdCreate, &QAction::triggered, this, &MainWindow::spdCreateClick);
    connect(spdOpen, &QAction::triggered, this, &MainWindow::spdOpenClick);
    connect(spdSaveKak, &QAction::triggered, this, &MainWindow::spdSaveKakClick);
    connect(spdEditorKoef, &QAction::triggered, this, &MainWindow::spdEditorKoefClick);
    connect(spdTParametry, &QAction::triggered, this, &MainWindow::spdTParametryClick);
    // Clean at start: nothing to save.
    spdSave->setEnabled(false);
    MSave->setEnabled(false);
    spdSave->setShortcut(QKeySequence::Save);
    auto save = [this] {
        if (saveDocument)
            saveDocument();
    };
    connect(spdSave, &QAction::triggered, this, save);
    connect(MSave, &QAction::triggered, this, save);
}

void MainWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("Файл"));
    file->setObjectName(QStringLiteral("MFile"));
    QAction *folder = file->addAction(QStringLiteral("Папка по умолчанию для документов"));
    notYet(folder);
    MCheckBossDir = file->addAction(QStringLiteral("Создавать папки для каждого заказчика"));
    MCheckBossDir->setObjectName(QStringLiteral("MCheckBossDir"));
    MCheckBossDir->setCheckable(true);
    MCheckBossDir->setChecked(true);
    file->addSeparator();
    QAction *create = file->addAction(QStringLiteral("Создать"));
    QAction *open = file->addAction(QStringLiteral("Открыть"));
    connect(create, &QAction::triggered, this, &MainWindow::spdCreateClick);
    connect(open, &QAction::triggered, this, &MainWindow::spdOpenClick);
    QAction *find = file->addAction(QStringLiteral("Поиск документа в папках"));
    QAction *pictures = file->addAction(QStringLiteral("Открыть папку с изображениями"));
    for (QAction *a : {find, pictures})
        notYet(a);
    m_recentMenu = file->addMenu(QStringLiteral("Последние документы"));
    m_recentMenu->setObjectName(QStringLiteral("MLastDoc"));
    file->addSeparator();
    file->addAction(MSave);
    QAction *saveAs = file->addAction(QStringLiteral("Сохранить как..."));
    QAction *server = file->addAction(QStringLiteral("Файлы на сервере"));
    file->addSeparator();
    QAction *preview = file->addAction(QStringLiteral("Предварительный просмотр"));
    QAction *print = file->addAction(QStringLiteral("Печать"));
    QAction *pdf = file->addAction(QStringLiteral("Экспорт в формат PDF"));
    QAction *excel = file->addAction(QStringLiteral("Экспорт в формат Excel"));
    connect(saveAs, &QAction::triggered, this, &MainWindow::spdSaveKakClick);
    notYet(server);
    connect(preview, &QAction::triggered, this, [this] { exportDocument(ExportAction::Preview); });
    connect(print, &QAction::triggered, this, [this] { exportDocument(ExportAction::Print); });
    connect(pdf, &QAction::triggered, this, [this] { exportDocument(ExportAction::Pdf); });
    connect(excel, &QAction::triggered, this, [this] { exportDocument(ExportAction::Excel); });
    file->addSeparator();
    QAction *quit = file->addAction(QStringLiteral("Выход"));
    quit->setObjectName(QStringLiteral("MExit"));
    connect(quit, &QAction::triggered, this, &QWidget::close);
    // The menu item follows the save button's state.
    connect(file, &QMenu::aboutToShow, this, [this] { MSave->setEnabled(spdSave->isEnabled()); });

    QMenu *doc = menuBar()->addMenu(QStringLiteral("Документ"));
    doc->addAction(MSendMail);
    for (const char *text :
         {"Выписать счёт", "Договор", "Редактор коэффициентов", "Параметры документа",
          "Данные подрядчика", "Заказчики и объекты", "Схемы помещений"})
        notYet(doc->addAction(QString::fromUtf8(text)));

    QMenu *update = menuBar()->addMenu(QStringLiteral("Обновление"));
    MUpdateCheck = update->addAction(QStringLiteral("Проверять обновление"));
    MUpdateCheck->setObjectName(QStringLiteral("MUpdateCheck"));
    MUpdateCheck->setCheckable(true);
    QAction *restore = update->addAction(QStringLiteral("Восстановить предыдущую версию"));
    MNews = update->addAction(QStringLiteral("Получать информацию от автора"));
    MNews->setObjectName(QStringLiteral("MNews"));
    MNews->setCheckable(true);
    QAction *viewInfo = update->addAction(QStringLiteral("Посмотреть полученную информацию"));
    for (QAction *a : {MUpdateCheck, restore, MNews, viewInfo})
        notYet(a);

    QMenu *contacts = menuBar()->addMenu(QStringLiteral("Контакты"));
    QAction *mail = contacts->addAction(QStringLiteral("Отправить письмо"));
    mail->setObjectName(QStringLiteral("MSendLetter"));
    QAction *phone = contacts->addAction(QStringLiteral("Номер телефона"));
    phone->setObjectName(QStringLiteral("MPhone"));
    QAction *web = contacts->addAction(QStringLiteral("Web cтраница"));
    web->setObjectName(QStringLiteral("MWeb"));
    connect(mail, &QAction::triggered, this, &MainWindow::MSendMailClick);
    connect(phone, &QAction::triggered, this, &MainWindow::MPhoneClick);
    connect(web, &QAction::triggered, this, &MainWindow::MWebClick);

    QAction *help = menuBar()->addAction(QStringLiteral("Справка"));
    help->setObjectName(QStringLiteral("MHelp"));
    connect(help, &QAction::triggered, this, &MainWindow::MHelpClick);
}

void MainWindow::buildToolBar()
{
    QToolBar *bar = addToolBar(QStringLiteral("Документ"));
    bar->setObjectName(QStringLiteral("ToolBarMain"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(24, 24));
    for (QAction *a : {spdCreate, spdOpen, spdSave, spdSaveKak, spdServerSave})
        bar->addAction(a);
    bar->addSeparator();
    for (QAction *a : {spdPreView, spdPrint, spdPDF, spdExcel, spdMail})
        bar->addAction(a);
    bar->addSeparator();
    for (QAction *a : {spdAccount, spdContract, spdEditorKoef, spdTParametry, spdPodryad,
                       spdZakazAndObject, spdShema, spdKassaBook})
        bar->addAction(a);
    bar->addSeparator();

    PopupBoxExport
        = combo(bar, "PopupBoxExport", {QStringLiteral("MS Office"), QStringLiteral("Руво-М")});
    PopupBoxExport->setToolTip(QStringLiteral("Режим обработки документов"));
    bar->addWidget(PopupBoxExport);
    connect(PopupBoxExport, &QComboBox::activated, this, &MainWindow::PopupBoxExportChange);

    PopupMenuView = new QToolButton(bar);
    PopupMenuView->setObjectName(QStringLiteral("PopupMenuView"));
    PopupMenuView->setText(QStringLiteral("Вид"));
    PopupMenuView->setPopupMode(QToolButton::InstantPopup);
    auto *viewMenu = new QMenu(PopupMenuView);
    auto *group = new QActionGroup(viewMenu);
    const QStringList modes
        = {QStringLiteral("50/50"), QStringLiteral("Смета"), QStringLiteral("Расценки")};
    for (int i = 0; i < modes.size(); ++i) {
        QAction *a = viewMenu->addAction(modes.at(i));
        a->setCheckable(true);
        a->setChecked(i == 0);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { PopupMenuViewChange(i); });
    }
    PopupMenuView->setMenu(viewMenu);
    bar->addWidget(PopupMenuView);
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

    // Left panel: customer, object, contractor, template, VAT mode, coefficients.
    PanelDocLeft = new QWidget;
    PanelDocLeft->setObjectName(QStringLiteral("PanelDocLeft"));
    auto *left = new QVBoxLayout(PanelDocLeft);
    left->setContentsMargins(2, 2, 2, 2);
    auto *form = new QFormLayout;
    ComboBoxZakaz = combo(PanelDocLeft, "ComboBoxZakaz", {}, true);
    ComboBoxObject = combo(PanelDocLeft, "ComboBoxObject", {}, true);
    ComboBoxPodryad = combo(PanelDocLeft, "ComboBoxPodryad", {}, true);
    for (QComboBox *box : {ComboBoxZakaz, ComboBoxObject, ComboBoxPodryad})
        box->setInsertPolicy(QComboBox::NoInsert);
    auto *btnPodryad = new QPushButton(QStringLiteral("Данные подрядчика"), PanelDocLeft);
    btnPodryad->setObjectName(QStringLiteral("btnPodryad"));
    btnPodryad->setEnabled(false); // the contractors window comes with its own part
    ComboBoxShablon = combo(PanelDocLeft, "ComboBoxShablon");
    form->addRow(QStringLiteral("Заказчик"), ComboBoxZakaz);
    form->addRow(QStringLiteral("Объект"), ComboBoxObject);
    form->addRow(QStringLiteral("Подрядчик"), ComboBoxPodryad);
    form->addRow(QString(), btnPodryad);
    form->addRow(QStringLiteral("Шаблон"), ComboBoxShablon);
    left->addLayout(form);
    for (QComboBox *box : {ComboBoxZakaz, ComboBoxObject, ComboBoxPodryad})
        connect(box, &QComboBox::currentTextChanged, this, &MainWindow::headerChanged);
    connect(ComboBoxShablon, &QComboBox::activated, this, &MainWindow::ComboBoxShablonChange);
    auto *nds = new QGroupBox(QStringLiteral("Отношение НДС к сумме"), PanelDocLeft);
    nds->setObjectName(QStringLiteral("RadioGroupNDS"));
    RadioGroupNDS = nds;
    auto *ndsLayout = new QHBoxLayout(nds);
    rbtSumma = new QRadioButton(QStringLiteral("Сумма + НДС"), nds);
    rbtSumma->setObjectName(QStringLiteral("rbtSumma"));
    rbtSumma->setChecked(true);
    rbtVtomChisle = new QRadioButton(QStringLiteral("В том числе"), nds);
    rbtVtomChisle->setObjectName(QStringLiteral("rbtVtomChisle"));
    ndsLayout->addWidget(rbtSumma);
    ndsLayout->addWidget(rbtVtomChisle);
    connect(rbtSumma, &QRadioButton::clicked, this, &MainWindow::rbtSummaChange);
    connect(rbtVtomChisle, &QRadioButton::clicked, this, &MainWindow::rbtSummaChange);
    nds->hide(); // shown when the coefficient set has a VAT row
    left->addWidget(nds);
    auto *koef = new QGroupBox(QStringLiteral("Коэффициенты"), PanelDocLeft);
    koef->setObjectName(QStringLiteral("KoefBox"));
    m_koefBox = koef;
    auto *koefLayout = new QVBoxLayout(koef);
    koefLayout->setContentsMargins(2, 2, 2, 2);
    left->addWidget(koef, 1);
    m_docSplitter->addWidget(PanelDocLeft);

    // Centre: header, the estimate and brigade tabs, the totals.
    auto *centre = new QWidget;
    auto *c = new QVBoxLayout(centre);
    c->setContentsMargins(0, 0, 0, 0);
    auto *header = new QHBoxLayout;
    ComboBox3 = combo(centre, "ComboBox3",
                      {QStringLiteral("СМЕТА"), QStringLiteral("АКТ"), QStringLiteral("АКТ КС-2")});
    ComboBox3->setStyleSheet(QStringLiteral("QComboBox { background: #FFF8DC; }"));
    NumericSmetaWord = new QLineEdit(centre);
    NumericSmetaWord->setObjectName(QStringLiteral("NumericSmetaWord"));
    NumericSmetaWord->setMaximumWidth(90);
    NumericSmeta = new QLineEdit(centre);
    NumericSmeta->setObjectName(QStringLiteral("NumericSmeta"));
    NumericSmeta->setMaximumWidth(60);
    spdDateNumericSmetaWord = toolButton(centre, "spdDateNumericSmetaWord", QStringLiteral("Дата"),
                                         QStringLiteral("Использовать дату для номера документа"));
    spdDateNumericSmetaWord->setCheckable(true);
    DateEdit = new QDateEdit(QDate::currentDate(), centre);
    DateEdit->setObjectName(QStringLiteral("DateEdit"));
    DateEdit->setCalendarPopup(true);
    DateEdit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    QToolButton *editTexts = toolButton(centre, "spdEditAktSmeta", QStringLiteral("Т"),
                                        QStringLiteral("Редактировать текст в шаблонах"));
    connect(editTexts, &QToolButton::clicked, this, &MainWindow::spdEditAktSmetaClick);
    QToolButton *params = toolButton(centre, "spdParametry", QStringLiteral("Параметры"),
                                     QStringLiteral("Параметры документа"));
    EditNameWork = new QLineEdit(centre);
    EditNameWork->setObjectName(QStringLiteral("EditNameWork"));
    EditNameWork->setPlaceholderText(QStringLiteral("Наименование работ"));
    header->addWidget(ComboBox3);
    header->addWidget(new QLabel(QStringLiteral("№"), centre));
    header->addWidget(NumericSmetaWord);
    header->addWidget(NumericSmeta);
    header->addWidget(spdDateNumericSmetaWord);
    header->addWidget(new QLabel(QStringLiteral("от"), centre));
    header->addWidget(DateEdit);
    header->addWidget(editTexts);
    header->addWidget(params);
    header->addWidget(EditNameWork, 1);
    connect(ComboBox3, &QComboBox::activated, this, &MainWindow::ComboBox3Change);
    connect(NumericSmetaWord, &QLineEdit::textEdited, this, &MainWindow::headerChanged);
    connect(NumericSmeta, &QLineEdit::textEdited, this, &MainWindow::headerChanged);
    connect(EditNameWork, &QLineEdit::textEdited, this, &MainWindow::headerChanged);
    connect(DateEdit, &QDateEdit::dateChanged, this, [this](const QDate &d) {
        if (m_loading)
            return;
        if (spdDateNumericSmetaWord->isChecked())
            NumericSmetaWord->setText(datePrefix(d));
        headerChanged();
    });
    connect(spdDateNumericSmetaWord, &QToolButton::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        NumericSmetaWord->setText(on ? datePrefix(DateEdit->date()) : QString());
        try {
            IniFile ini(m_paths.iniFile());
            settings::datedNumberPrefix.write(ini, on);
        } catch (const Error &) { }
        headerChanged();
    });
    connect(params, &QToolButton::clicked, this, &MainWindow::spdTParametryClick);
    c->addLayout(header);

    TabControl1 = new QTabWidget(centre);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    m_estimate = new EstimateTab;
    connect(m_estimate, &EstimateTab::modified, this, &MainWindow::EnableSave);
    connect(m_estimate, &EstimateTab::statusText, this, &MainWindow::showStatus);
    connect(m_estimate, &EstimateTab::vatRowChanged, this, [this](bool present, bool included) {
        RadioGroupNDS->setVisible(present);
        rbtVtomChisle->setChecked(included);
        rbtSumma->setChecked(!included);
    });
    spdViewKoef = toolButton(m_estimate->totalsRow(), "spdViewKoef", QStringLiteral("Детализация"),
                             QStringLiteral("Детализация расходов/коэффициентов"));
    connect(spdViewKoef, &QToolButton::clicked, this, &MainWindow::spdViewKoefClick);
    static_cast<QHBoxLayout *>(m_estimate->totalsRow()->layout())->insertWidget(6, spdViewKoef);
    auto *tab1 = m_estimate;
    TabControl1->addTab(tab1, QStringLiteral("Новый документ"));

    auto *tab2 = new QWidget;
    tab2->setObjectName(QStringLiteral("TabItem2"));
    auto *t2 = new QVBoxLayout(tab2);
    t2->addWidget(
        headerOnlyGrid(tab2, "StringGridBrig",
                       {QStringLiteral("№"), QStringLiteral("№ рас."),
                        QStringLiteral("Наименование работ"), QStringLiteral("Ед. изм."),
                        QStringLiteral("Кол-во"), QStringLiteral("Цена"), QStringLiteral("Сумма"),
                        QStringLiteral("idRas"), QStringLiteral("k"),
                        QStringLiteral("Цена (клиент)"), QStringLiteral("Сумма (клиент)")},
                       {7}),
        1);
    TabControl1->addTab(tab2, QStringLiteral("Для бригады"));
    TabControl1->setTabEnabled(1, false);
    c->addWidget(TabControl1, 1);
    m_docSplitter->addWidget(centre);

    // Right panel: the room calculator and its show button.
    PanelDocRight = new QWidget;
    PanelDocRight->setObjectName(QStringLiteral("PanelDocRight"));
    auto *right = new QVBoxLayout(PanelDocRight);
    right->setContentsMargins(2, 2, 2, 2);
    m_roomPanel = new QGroupBox(QStringLiteral("Площади"), PanelDocRight);
    m_roomPanel->setObjectName(QStringLiteral("LinkShemFrameForm"));
    auto *room = new QFormLayout(m_roomPanel);
    auto *giper = combo(m_roomPanel, "ComboBoxGiper", {QStringLiteral("Все")});
    giper->setEnabled(false);
    room->addRow(giper);
    const std::pair<const char *, const char *> roomValues[]
        = {{"SPola", "S пола"},      {"SSten", "S стен"},      {"PPotolka", "P потолка"},
           {"PPola", "P пола"},      {"Otkos", "П/м откосов"}, {"SOkon", "S окон"},
           {"SGKL", "S стен из ГКЛ"}};
    for (const auto &[name, text] : roomValues) {
        auto *e = new QLineEdit(QStringLiteral("0"), m_roomPanel);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        e->setEnabled(false);
        room->addRow(QString::fromUtf8(text), e);
    }
    QToolButton *closeRoom = toolButton(m_roomPanel, "spdCloseLinkShem", QStringLiteral("Закрыть"),
                                        QStringLiteral("Закрыть"));
    room->addRow(closeRoom);
    spdLinkShem = toolButton(PanelDocRight, "spdLinkShem", QStringLiteral("Схемы"),
                             QStringLiteral("Показать панель Схемы"));
    right->addWidget(m_roomPanel);
    right->addWidget(spdLinkShem);
    right->addStretch();
    connect(closeRoom, &QToolButton::clicked, this, [this] {
        m_roomPanel->hide();
        spdLinkShem->show();
    });
    connect(spdLinkShem, &QToolButton::clicked, this, [this] {
        spdLinkShem->hide();
        m_roomPanel->show();
    });
    m_docSplitter->addWidget(PanelDocRight);
    m_docSplitter->setStretchFactor(1, 1);
    return area;
}

QWidget *MainWindow::buildCatalogueArea()
{
    m_catalogue = new CataloguePanel(m_paths);
    connect(m_catalogue, &CataloguePanel::statusText, this, &MainWindow::showStatus);
    m_catalogue->companionMode = [this] {
        return PopupBoxExport->currentIndex() == 1;
    };
    m_catalogue->startCompanion = [this](const QString &actionn) {
        StartRuvoManager(actionn);
    };
    connect(m_catalogue, &CataloguePanel::viewModeRequested, this, &MainWindow::PopupMenuViewChange);
    connect(m_catalogue, &CataloguePanel::transferRequested, this,
            [this](const CatalogueRow &row, const QString &resursTable) {
                TabControl1->setCurrentIndex(0);
                m_estimate->transferFromCatalogue(row, resursTable);
            });
    connect(m_catalogue, &CataloguePanel::currencyChanged, this,
            [this](int index) { m_estimate->setCurrency(index); });
    return m_catalogue;
}

void MainWindow::buildCentral()
{
    m_centreSplitter = new QSplitter(Qt::Vertical, this);
    m_centreSplitter->setObjectName(QStringLiteral("SplitterCentre"));
    m_centreSplitter->setHandleWidth(12);
    m_centreSplitter->setChildrenCollapsible(false);
    m_documentArea = buildDocumentArea();
    QWidget *catalogue = buildCatalogueArea();
    // The view modes shrink either area far below its natural height.
    m_documentArea->setMinimumHeight(40);
    catalogue->setMinimumHeight(40);
    m_centreSplitter->addWidget(m_documentArea);
    m_centreSplitter->addWidget(catalogue);
    setCentralWidget(m_centreSplitter);
}

int MainWindow::documentAreaHeight() const
{
    return m_centreSplitter->sizes().value(0);
}

void MainWindow::showStatus(const QString &text)
{
    m_statusLabel->setText(text);
}

void MainWindow::showError(const QString &text)
{
    QMessageBox::critical(this, QStringLiteral("Руво-Смета"), text, QMessageBox::Yes);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_startupDone) {
        m_startupDone = true;
        FormShow();
    }
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void MainWindow::FormResize()
{
    // The resize rule does not consult the view mode.
    const int client = m_centreSplitter->height();
    const int top = std::max(0, client / 2 - 50);
    m_centreSplitter->setSizes({top, std::max(0, client - m_centreSplitter->handleWidth() - top)});
}

void MainWindow::PopupMenuViewChange(int index)
{
    m_viewMode = index;
    const int client = m_centreSplitter->height();
    int top = client / 2 - 50;
    if (index == 1)
        top = client - 72;
    else if (index == 2)
        top = 50;
    top = std::max(0, top);
    m_centreSplitter->setSizes({top, std::max(0, client - m_centreSplitter->handleWidth() - top)});
    // The detail drawer belongs to the "50/50" view only.
    spdViewKoef->setEnabled(index == 0);
    if (index != 0 && m_costBreakdown)
        m_costBreakdown->hide();
}

void MainWindow::FormShow()
{
    FormResize();
    // 2-3. The version is compiled in; no installer or client library to pick.
    setWindowTitle(QStringLiteral("Руво-Смета ") + m_version);
    // A downloaded update installer is not kept once the program runs again.
    QFile::remove(m_paths.file(QStringLiteral("update_ruvo_7")));
    if (!m_module)
        return;
    try {
        const Startup::Result r = Startup::run(*m_module);
        m_settings = r.settings;
        m_online = r.online;
        m_startupMessage = r.templateError;
    } catch (const Error &e) {
        showError(e.message());
        return;
    }
    applyStartupSettings();
    // 11. A new document, then the catalogue is read once.
    if (!m_startupMessage.isEmpty())
        showStatus(m_startupMessage);
    m_estimate->setDatabases(m_module);
    m_estimate->setCurrency(m_settings.currency);
    buildDocumentServices();
    newDocument();
    m_catalogue->setDatabases(m_module);
    m_catalogue->start(m_settings.currency, m_settings.brigadeView);
    // 14. The recent documents submenu.
    LastDoc();
    m_estimate->view()->setFocus();
}

void MainWindow::applyStartupSettings()
{
    const StartupSettings &s = m_settings;
    MCheckBossDir->setChecked(s.perCustomerFolders);
    m_loading = true;
    refreshPickers();
    ComboBoxPodryad->setEditText(s.contractor);
    ComboBoxZakaz->setEditText(s.customer);
    m_loading = false;

    spdLinkShem->setVisible(s.roomPanelCollapsed);
    m_roomPanel->setVisible(!s.roomPanelCollapsed);
    m_catalogue->listMatButton()->setVisible(s.materialsListCollapsed);
    m_catalogue->listMatPanel()->setVisible(!s.materialsListCollapsed);

    // Panel widths.
    const int total = std::max(width(), 800);
    const int docLeft = widthOf(s.documentLeftPanelWidth, 330);
    const int docRight = widthOf(m_roomPanel->isVisible() ? s.roomPanelWidth : 0, 40);
    m_docSplitter->setSizes({docLeft, std::max(100, total - docLeft - docRight), docRight});
    const int rasLeft = widthOf(s.catalogueTreeWidth, 200);
    const int rasRight
        = m_catalogue->listMatPanel()->isVisible() ? widthOf(s.materialsPanelWidth, 350) : 90;
    m_catalogue->splitter()->setSizes(
        {rasLeft, std::max(100, total - rasLeft - rasRight), rasRight});

    // 6. The template list.
    ComboBoxShablon->clear();
    ComboBoxShablon->addItems(TemplateSelector::names(s.headings));
    ComboBoxShablon->setCurrentIndex(0);

    m_loading = true;
    spdDateNumericSmetaWord->setChecked(s.datedNumberPrefix);
    m_loading = false;

    PopupBoxExport->setCurrentIndex(std::clamp(s.exportMode, 0, 1));
    PopupBoxExportChange(PopupBoxExport->currentIndex());
    MUpdateCheck->setChecked(s.checkForUpdates);
    MNews->setChecked(s.showInfo);
}

void MainWindow::spdEditAktSmetaClick()
{
    HeadingTextsDialog window(this);
    window.setTexts(m_settings.headings);
    const bool ok = runDialog(window) == QDialog::Accepted;
    // Edited texts stay in use until the program ends; "Ок" also stores them.
    const HeadingTexts t = window.texts();
    m_settings.headings = t;
    if (ok) {
        try {
            IniFile ini(m_paths.iniFile());
            t.store(ini);
        } catch (const Error &e) {
            showError(e.message());
        }
    }
    ComboBoxShablon->clear();
    ComboBoxShablon->addItems(TemplateSelector::names(t));
    ComboBoxShablon->setCurrentIndex(0);
}

void MainWindow::EnableSave()
{
    spdSave->setEnabled(true);
    MSave->setEnabled(true);
}

void MainWindow::setDocumentClean()
{
    spdSave->setEnabled(false);
    MSave->setEnabled(false);
}

bool MainWindow::isModified() const
{
    return spdSave->isEnabled();
}

bool MainWindow::askToSaveChanges()
{
    if (!isModified())
        return true;
    switch (askYesNoCancel(kSaveQuestion)) {
    case QMessageBox::Yes:
        // Go on only when the save left the document clean: a failed or
        // cancelled save must not lose the user's changes.
        if (saveDocument)
            saveDocument();
        return !isModified();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

bool MainWindow::FormCloseQuery()
{
    if (!askToSaveChanges())
        return false;
    if (m_module)
        m_module->closeAll();
    m_listener.close();
    if (!m_startupDone || !m_module)
        return true;
    try {
        IniFile ini(m_paths.iniFile());
        AppSettings::writeClose(ini, collectCloseSettings());
    } catch (const Error &e) {
        showError(e.message());
    }
    return true;
}

CloseSettings MainWindow::collectCloseSettings() const
{
    CloseSettings c;
    const StartupSettings &s = m_settings;
    c.documentsFolder = s.documentsFolder;
    c.perCustomerFolders = MCheckBossDir->isChecked();
    c.currency = m_catalogue->currency();
    const QList<int> ras = m_catalogue->splitter()->sizes();
    const QList<int> doc = m_docSplitter->sizes();
    c.catalogueTreeWidth = ras.value(0);
    c.resourcesViewOn = false;
    c.documentLeftPanelWidth = doc.value(0);
    // The room panel's width is kept only while the panel is there to measure.
    c.roomPanelWidth = m_roomPanel->isVisible() ? doc.value(2) : s.roomPanelWidth;
    c.materialsListCollapsed = m_catalogue->listMatButton()->isVisible();
    c.materialsListWidth
        = m_catalogue->listMatPanel()->isVisible() ? ras.value(2) : s.materialsListWidth;
    c.catalogueRightPanelWidth = AppSettings::catalogueRightPanelWidthAtClose(
        c.materialsListCollapsed, c.resourcesViewOn, c.materialsListWidth, ras.value(2));
    c.lastInfoDate = s.lastInfoDate;
    c.roomPanelCollapsed = spdLinkShem->isVisible();
    c.contract = s.contract;
    c.brigadeView = m_catalogue->brigadeMode();
    c.brigadeByFactor = s.brigadeByFactor;
    c.brigadeFactor = s.brigadeFactor;
    c.advancePercent = s.advancePercent;
    c.contractor = ComboBoxPodryad->currentText();
    c.exportMode = PopupBoxExport->currentIndex();
    return c;
}

void MainWindow::FormClose()
{
    // A downloaded update installer runs once the program has closed.
    const QString installer = m_paths.file(QStringLiteral("update_ruvo_7"));
    if (QFileInfo(installer).isExecutable())
        QProcess::startDetached(installer, {}, m_paths.root());
    // The companion's preview window is closed by the companion itself here:
    // there is no window to find and message on this platform.
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!m_closing) {
        if (!FormCloseQuery()) {
            event->ignore();
            return;
        }
        m_closing = true;
        FormClose();
    }
    event->accept();
}

void MainWindow::LastDoc()
{
    if (!m_module)
        return;
    try {
        SqliteDatabase &people = m_module->parties().db();
        if (!m_currentPath.isEmpty())
            RecentDocuments::record(people, m_currentPath);
        rebuildRecentMenu(RecentDocuments::newestFirst(people));
    } catch (const Error &e) {
        showError(e.message());
    }
}

void MainWindow::rebuildRecentMenu(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    m_recentMenu->clear();
    for (const QString &path : paths) {
        QString text = path;
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *a = m_recentMenu->addAction(text);
        a->setData(path);
        // Opening a document belongs to the estimate file; until it is there
        // the list is shown but not clickable.
        a->setEnabled(bool(openDocument));
        connect(a, &QAction::triggered, this,
                [this, a] { MLastDocFileOpenClick(a->data().toString()); });
    }
}

void MainWindow::MLastDocFileOpenClick(const QString &path)
{
    if (!askToSaveChanges())
        return;
    if (openDocument)
        openDocument(path);
}

void MainWindow::spdMailEnabledByMode()
{
    // Mail goes through this program only, never through the companion.
    const bool direct = PopupBoxExport->currentIndex() == 0;
    spdMail->setEnabled(direct);
    MSendMail->setEnabled(direct);
}

void MainWindow::PopupBoxExportChange(int index)
{
    if (PopupBoxExport->currentIndex() != index)
        PopupBoxExport->setCurrentIndex(index);
    if (index == 1) {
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
    spdMailEnabledByMode();
}

void MainWindow::onListenerCommand(ListenerCommand command)
{
    if (listenerCommandHandler)
        listenerCommandHandler(command);
}

void MainWindow::StartRuvoManager(const QString &actionn)
{
    CompanionLauncher launcher(QCoreApplication::applicationDirPath(), m_paths.root());
    switch (launcher.start(actionn)) {
    case CompanionLauncher::Outcome::Started:
        return;
    case CompanionLauncher::Outcome::NotInstalled:
        if (askYesNo(CompanionLauncher::notInstalledQuestion()) == QMessageBox::Yes
            && !launcher.startUpdater())
            showError(QStringLiteral("Не удалось запустить загрузку Руво-менеджера"));
        return;
    case CompanionLauncher::Outcome::OldVersion:
        if (askYesNo(CompanionLauncher::oldVersionQuestion()) == QMessageBox::Yes
            && !launcher.startUpdater())
            showError(QStringLiteral("Не удалось запустить обновление Руво-менеджера"));
        return;
    case CompanionLauncher::Outcome::StartFailed:
        showError(QStringLiteral("Не удалось запустить Руво-менеджер: %1")
                      .arg(QDir::toNativeSeparators(launcher.companionPath())));
        return;
    }
}

void MainWindow::MSendMailClick()
{
    if (!QDesktopServices::openUrl(ContactLinks::mailUrl(m_online.supportEmail)))
        showError(QStringLiteral("Не удалось открыть почтовую программу"));
}

void MainWindow::MPhoneClick()
{
    bool ok = false;
    const QString number
        = QInputDialog::getText(this, QStringLiteral("Номер телефона"), QStringLiteral("Мой номер"),
                                QLineEdit::Normal, m_online.supportPhone, &ok);
    if (!ok || number.trimmed().isEmpty())
        return;
    const QUrl url = ContactLinks::phoneUrl(number);
    if (!url.isValid()) {
        QMessageBox::warning(this, QStringLiteral("Номер телефона"),
                             QStringLiteral("Номер телефона может содержать только цифры, "
                                            "знаки «+», «-» и пробелы"),
                             QMessageBox::Yes);
        return;
    }
    if (!QDesktopServices::openUrl(url))
        showError(QStringLiteral("Нет программы для звонков по номеру %1").arg(number));
}

void MainWindow::MWebClick()
{
    const QUrl url = ContactLinks::webUrl(m_online.webPage);
    if (!url.isValid() || !QDesktopServices::openUrl(url))
        showError(QStringLiteral("Не удалось открыть страницу %1").arg(m_online.webPage));
}

void MainWindow::MHelpClick()
{
    const QString help
        = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help_ruvo_7"));
    if (QFileInfo(help).isExecutable() && QProcess::startDetached(help, {}))
        return;
    QMessageBox::warning(this, QStringLiteral("Справка"),
                         QStringLiteral("Справка не установлена: не найден файл %1")
                             .arg(QDir::toNativeSeparators(help)),
                         QMessageBox::Yes);
}

} // namespace ruvo
