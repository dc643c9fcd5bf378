/*
 * A dialog that lists the user's files on a remote server by kind and customer, and uploads,
 * downloads, previews and deletes them. prepare() stores the caller's context, creates the file
 * service and the picture helper, and rebuilds both trees. showEvent() then prepares the service
 * and refreshes the list. Clicks in the trees set hidden radio buttons and a hidden customer
 * field, and these run refresh(), which fills the list from the service. Picture bytes travel as a
 * QNetworkReply held in m_transfer, while other files go through the service's callbacks. isBusy()
 * combines the two, and updateButtons() locks the tool buttons until both are idle.
 */
#include "ui/online/ServerFilesWindow.h"

#include "core/online/RemoteFileDownload.h"
#include "core/online/RemoteFileService.h"
#include "core/online/RemotePictures.h"
#include "core/online/ServerFilesDatabases.h"
#include "core/settings/OutputCheck.h"
#include "office/Error.h"
#include "ui/common/GlyphIcon.h"
#include "ui/common/OutputFileDialog.h"
#include "ui/common/Prompts.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QNetworkReply>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ruvo {

namespace {

// Each list row keeps its entry's fields under these roles, so selected() can rebuild a
// RemoteFileEntry from the current row alone.
constexpr int kNameRole = Qt::UserRole;
constexpr int kDataRole = Qt::UserRole + 1;
constexpr int kTypeRole = Qt::UserRole + 2;
constexpr int kAddressRole = Qt::UserRole + 3;
constexpr int kIdRole = Qt::UserRole + 4;
// Pictures are scaled to this width; the preview label is 10 pixels wider to leave a margin.
constexpr int kPreviewWidth = 250;

// Caption of the customer tree's root item; clicking it clears the customer field.
const QString kCustomersRoot = QStringLiteral(".. Заказчики");
// Messages shown after a download or a picture deletion ends.
const QString kDone = QStringLiteral("Сделано");
const QString kFailed = QStringLiteral("Ошибка");

// The extension is lowercased first, so ".PDF" and ".pdf" get the same glyph. The kind picks the
// glyph, and within Text and Archives the exact extension narrows it: a Text type that is neither
// ".txt" nor ".pdf" gets "W", and an Archives type other than ".rar" gets "Z".
QIcon kindIcon(const QString &type)
{
    const QString t = type.toLower();
    switch (remoteFileKindOf(t)) {
    case RemoteFileKind::Estimates:
        return glyphIcon(QStringLiteral("С"), QColor(0x2e, 0x6d, 0xb4));
    case RemoteFileKind::Excel:
        return glyphIcon(QStringLiteral("X"), QColor(0x1e, 0x7b, 0x45));
    case RemoteFileKind::Text:
        if (t == QLatin1String(".txt"))
            return glyphIcon(QStringLiteral("T"), QColor(0x6b, 0x6b, 0x6b));
        if (t == QLatin1String(".pdf"))
            return glyphIcon(QStringLiteral("P"), QColor(0xc0, 0x30, 0x30));
        return glyphIcon(QStringLiteral("W"), QColor(0x2b, 0x57, 0x9a));
    case RemoteFileKind::Archives:
        return glyphIcon(t == QLatin1String(".rar") ? QStringLiteral("R") : QStringLiteral("Z"),
                         QColor(0x8a, 0x5a, 0x1e));
    case RemoteFileKind::Databases:
        return glyphIcon(QStringLiteral("D"), QColor(0x6a, 0x3d, 0x9a));
    case RemoteFileKind::Pictures:
        return glyphIcon(QStringLiteral("▣"), QColor(0x1b, 0x8a, 0x8a));
    // All is not a kind of its own here; it falls to the checks below, where ".exe" gets a play
    // glyph and any other type a grey dot.
    case RemoteFileKind::All:
        break;
    }
    if (t == QLatin1String(".exe"))
        return glyphIcon(QStringLiteral("▶"), QColor(0x40, 0x40, 0x40));
    return glyphIcon(QStringLiteral("·"), QColor(0x90, 0x90, 0x90));
}

// Returns the whole file, or an empty array with *error set when the file cannot be opened; error
// must not be null. Callers test the error text and not the array, because an empty file also
// yields an empty array.
QByteArray readWhole(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Не удалось прочитать файл %1: %2").arg(path, f.errorString());
        return {};
    }
    return f.readAll();
}

} // namespace

// Takes ownership of the local database helper. Nothing talks to the server until prepare() has
// created m_service; until then refresh() and the actions return early.
ServerFilesWindow::ServerFilesWindow(std::unique_ptr<ServerFilesDatabases> local, QWidget *parent)
    : QDialog(parent), m_local(std::move(local))
{
    setObjectName(QStringLiteral("TServerSmeta"));
    setWindowTitle(QStringLiteral("Файлы на сервере Руво"));
    resize(1000, 560);

    m_typeTree = new QTreeWidget(this);
    m_typeTree->setObjectName(QStringLiteral("TreeView1"));
    m_typeTree->setHeaderHidden(true);
    m_customerTree = new QTreeWidget(this);
    m_customerTree->setObjectName(QStringLiteral("TreeView2"));
    m_customerTree->setHeaderHidden(true);
    auto *trees = new QVBoxLayout;
    trees->addWidget(m_typeTree, 1);
    trees->addWidget(m_customerTree, 2);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ListBox1"));
    m_list->setIconSize(QSize(24, 24));
    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("LabelDetail"));
    auto *listColumn = new QVBoxLayout;
    listColumn->addWidget(m_list, 1);
    listColumn->addWidget(m_detail);

    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("WebBrowser1"));
    m_preview->setFixedWidth(kPreviewWidth + 10);
    m_preview->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    // The filter buttons and the customer field are driven by the trees.
    auto *hidden = new QWidget(this);
    // One radio button per entry of kRemoteFileKinds, in the same order. checkKind() indexes the
    // list by int(kind), so each kind's enum value must equal its position in kRemoteFileKinds.
    hidden->setVisible(false);
    auto *hiddenLayout = new QVBoxLayout(hidden);
    for (int i = 0; i < int(std::size(kRemoteFileKinds)); ++i) {
        auto *b = new QRadioButton(remoteFileKindCaption(kRemoteFileKinds[i]), hidden);
        b->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        hiddenLayout->addWidget(b);
        m_kindButtons << b;
        // toggled fires on the button that goes off and on the one that comes on; only the second
        // refreshes, so each filter change gives one refresh. m_filling mutes the buttons while
        // prepare() resets them.
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on && !m_filling)
                refresh();
        });
    }
    // This toggle reaches refresh(), which returns at once because there is no service yet.
    m_kindButtons.first()->setChecked(true);
    m_customerField = new QComboBox(hidden);
    m_customerField->setObjectName(QStringLiteral("ComboBoxZakaz"));
    m_customerField->setEditable(true);
    hiddenLayout->addWidget(m_customerField);
    // activated is emitted only for the user's own choice, not for the programmatic changes made
    // in prepare().
    connect(m_customerField, &QComboBox::activated, this, [this] { refresh(); });

    auto *tools = new QVBoxLayout;
    // The table's order sets the m_tools indexes: entries 1 and 2 (first and last row) have no
    // slot and are connected by hand below.
    const struct
    {
        const char *name;
        QString caption;
        void (ServerFilesWindow::*slot)();
    } toolButtons[] = {
        {"spdDropTable", QStringLiteral("Удалить все файлы с сервера"),
         &ServerFilesWindow::deleteAll},
        {"spdFirst", QStringLiteral("Первая запись"), nullptr},
        {"spdLast", QStringLiteral("Последняя запись"), nullptr},
        {"spdDeleteFile", QStringLiteral("Удалить файл на сервере"),
         &ServerFilesWindow::deleteFile},
        {"spdSaveFileServer", QStringLiteral("Сохранить файл на сервере"),
         &ServerFilesWindow::uploadFile},
        {"spdLoadServer", QStringLiteral("Загрузить файл с сервера"), &ServerFilesWindow::download},
        {"spdSaveSmetaServer", QStringLiteral("Сохранить смету на сервере"),
         &ServerFilesWindow::uploadEstimate},
    };
    for (const auto &t : toolButtons) {
        auto *b = new QPushButton(t.caption, this);
        b->setObjectName(QString::fromLatin1(t.name));
        tools->addWidget(b);
        m_tools << b;
        if (t.slot)
            connect(b, &QPushButton::clicked, this, t.slot);
    }
    // Go to the first or the last row; with an empty list nothing happens.
    connect(m_tools.at(1), &QPushButton::clicked, this, [this] {
        if (m_list->count() > 0)
            m_list->setCurrentRow(0);
    });
    connect(m_tools.at(2), &QPushButton::clicked, this, [this] {
        if (m_list->count() > 0)
            m_list->setCurrentRow(m_list->count() - 1);
    });
    tools->addStretch(1);
    // The progress bar and the cancel button appear only while isBusy() holds, as updateButtons()
    // sets them.
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setVisible(false);
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancel->setObjectName(QStringLiteral("ButtonCancelTransfer"));
    m_cancel->setVisible(false);
    connect(m_cancel, &QPushButton::clicked, this, &ServerFilesWindow::cancelWork);
    tools->addWidget(m_progress);
    tools->addWidget(m_cancel);
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("spdClose"));
    // Closing goes through reject(), which cancels running work and closes the service before the
    // dialog hides.
    connect(close, &QPushButton::clicked, this, &ServerFilesWindow::reject);
    tools->addWidget(close);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(trees, 2);
    layout->addLayout(listColumn, 3);
    layout->addWidget(m_preview);
    layout->addLayout(tools);
    layout->addWidget(hidden);

    // The root ("..") stands for all kinds. A child holds its kind as an int under Qt::UserRole,
    // and checkKind() turns it into a checked filter button.
    connect(m_typeTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        m_preview->clear();
        if (!item->parent()) {
            item->setExpanded(true);
            checkKind(RemoteFileKind::All);
            return;
        }
        checkKind(RemoteFileKind(item->data(0, Qt::UserRole).toInt()));
    });
    // The root clears the customer text, while a child writes its name into the field. refresh()
    // then derives the filter key from that text.
    connect(m_customerTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        m_preview->clear();
        if (!item->parent()) {
            item->setExpanded(true);
            m_customerField->setCurrentIndex(-1);
            m_customerField->setEditText(QString());
        } else {
            m_customerField->setEditText(item->text(0));
        }
        refresh();
    });
    // A change of row starts a preview; a double click downloads the row, just as the download
    // button does.
    connect(m_list, &QListWidget::currentItemChanged, this, [this] { preview(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { download(); });
}

// Requests still in flight are aborted when the window goes. A QPointer is null once its reply has
// been deleted, so only live replies are touched.
ServerFilesWindow::~ServerFilesWindow()
{
    if (m_transfer)
        m_transfer->abort();
    if (m_previewReply)
        m_previewReply->abort();
}

// Call this before each showing. Each call replaces the service and the picture helper with new
// ones built from the new context.
void ServerFilesWindow::prepare(const ServerFilesContext &context)
{
    m_context = context;
    m_service = std::make_unique<RemoteFileService>(context.fileServer, context.userId);
    // The service reports its busy changes, which keeps the buttons and the progress bar in step
    // with jobs running on its thread.
    connect(m_service.get(), &RemoteFileService::busyChanged, this, [this] { updateButtons(); });
    m_pictures = std::make_unique<RemotePictures>(m_network, context.webServer, context.userId,
                                                  context.trustedCertificate);
    // m_filling stops the filter buttons from refreshing while the combo and the first button are
    // reset; the list is cleared below, and showEvent() fills it again.
    m_filling = true;
    m_customerField->clear();
    m_customerField->addItems(context.customers);
    // A negative index leaves the editable field with no text, so no customer is selected.
    m_customerField->setCurrentIndex(context.customerIndex);
    if (context.customerIndex < 0)
        m_customerField->setEditText(QString());
    m_kindButtons.first()->setChecked(true);
    m_filling = false;
    // buildTrees() reads the customer field, so it must run after the field is filled.
    buildTrees();
    m_list->clear();
    m_preview->clear();
}

// Rebuilds both trees from the kinds and from the context's customers. The customer item whose
// name equals the field text becomes current; when the text is empty or unmatched, the root stays
// current.
void ServerFilesWindow::buildTrees()
{
    m_typeTree->clear();
    auto *root = new QTreeWidgetItem(m_typeTree, {QStringLiteral("..")});
    for (RemoteFileKind kind : kRemoteFileKinds) {
        if (kind == RemoteFileKind::All)
            continue;
        auto *item = new QTreeWidgetItem(root, {remoteFileKindCaption(kind)});
        item->setData(0, Qt::UserRole, int(kind));
    }
    m_typeTree->expandAll();
    // The root is current, matching the first filter button that prepare() checks.
    m_typeTree->setCurrentItem(root);

    m_customerTree->clear();
    auto *customers = new QTreeWidgetItem(m_customerTree, {kCustomersRoot});
    QTreeWidgetItem *current = customers;
    // With duplicate names, the last matching item wins, because the loop does not stop at the
    // first match.
    for (const QString &c : m_context.customers) {
        auto *item = new QTreeWidgetItem(customers, {c});
        if (!m_customerField->currentText().isEmpty() && c == m_customerField->currentText())
            current = item;
    }
    m_customerTree->expandAll();
    m_customerTree->setCurrentItem(current);
}

// The service is prepared asynchronously and the list is filled only once that succeeds; a failure
// is reported through fail(). Without a prior prepare() the window shows empty.
void ServerFilesWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_service)
        return;
    m_service->prepare([this](Outcome o) {
        if (!o.succeeded())
            return fail(o);
        refresh();
    });
}

// Closing the window from its title bar comes here, while Escape and "Закрыть" go through
// reject(); both paths cancel work and close the service.
void ServerFilesWindow::closeEvent(QCloseEvent *event)
{
    cancelWork();
    if (m_service)
        m_service->close();
    QDialog::closeEvent(event);
}

void ServerFilesWindow::reject()
{
    cancelWork();
    if (m_service)
        m_service->close();
    QDialog::reject();
}

// A context without an online test counts as online. Otherwise a missing connection warns the user
// and returns false.
bool ServerFilesWindow::checkOnline()
{
    if (!m_context.online || m_context.online())
        return true;
    Prompts::instance().warn(this, QStringLiteral("Отсутствует подключение к интернету"));
    return false;
}

// Busy while the service has jobs pending or a web transfer is live; m_transfer becomes null by
// itself once its reply is deleted.
bool ServerFilesWindow::isBusy() const
{
    return (m_service && m_service->pending() > 0) || m_transfer;
}

// All tool buttons, including first and last row, are locked while busy.
void ServerFilesWindow::updateButtons()
{
    const bool busy = isBusy();
    for (QPushButton *b : m_tools)
        b->setEnabled(!busy);
    m_progress->setVisible(busy);
    m_cancel->setVisible(busy);
    // Service jobs report no progress, so the bar shows a running indicator; for a transfer,
    // transferProgress() sets a real range.
    if (busy && !m_transfer)
        m_progress->setRange(0, 0);
}

// A cancelled outcome is what the user asked for, so it is not shown as an error.
void ServerFilesWindow::fail(const Outcome &outcome)
{
    if (!outcome.isCancelled())
        showOutcome(this, outcome);
}

// On an Error from the local databases, the keys fall back to the customer field's text, keeping
// the object and folder setting from the context.
RemoteCustomerKeys ServerFilesWindow::customerKeys() const
{
    try {
        return m_local->customerKeys(m_customerField->currentText(), m_context.object,
                                     m_context.perCustomerFolders);
    } catch (const Error &e) {
        // Without the people database the customer's name is the key.
        qWarning().noquote() << "customer key:" << e.message();
        RemoteCustomerKeys keys;
        keys.customer = m_customerField->currentText();
        keys.object = m_context.object;
        keys.perCustomerFolders = m_context.perCustomerFolders;
        return keys;
    }
}

// setChecked() on a button that is already checked emits no toggled, so in that case refresh() is
// called directly. Either way exactly one refresh follows.
void ServerFilesWindow::checkKind(RemoteFileKind kind)
{
    QRadioButton *b = m_kindButtons.at(int(kind));
    if (b->isChecked())
        refresh();
    else
        b->setChecked(true);
}

// The list is cleared before any check, so stale rows vanish even when the window is offline or
// the request fails.
void ServerFilesWindow::refresh()
{
    m_list->clear();
    m_detail->clear();
    if (!m_service)
        return;
    // The checked button's kind is used; if none is checked, All remains.
    RemoteFileKind kind = RemoteFileKind::All;
    for (int i = 0; i < m_kindButtons.size(); ++i) {
        if (m_kindButtons.at(i)->isChecked())
            kind = kRemoteFileKinds[i];
    }
    // The type tree follows the filter.
    QTreeWidgetItem *root = m_typeTree->topLevelItem(0);
    // No child matches All, so the root becomes current for it.
    if (root) {
        QTreeWidgetItem *current = root;
        for (int i = 0; i < root->childCount(); ++i) {
            if (RemoteFileKind(root->child(i)->data(0, Qt::UserRole).toInt()) == kind)
                current = root->child(i);
        }
        m_typeTree->setCurrentItem(current);
    }
    // The offline warning appears only after the list is emptied and the type tree is synced.
    if (!checkOnline())
        return;
    const QString key = customerKeys().filterKey();
    // The answer arrives later through the service; showList() clears the list again before
    // filling it.
    m_service->list(kind, key, [this](Expected<QList<RemoteFileEntry>> rows) {
        if (!rows)
            return fail(rows.outcome());
        showList(*rows);
    });
}

// Each row shows the name with the upload time below it, and an icon chosen from the type.
void ServerFilesWindow::showList(const QList<RemoteFileEntry> &rows)
{
    m_list->clear();
    for (const RemoteFileEntry &e : rows) {
        auto *item
            = new QListWidgetItem(kindIcon(e.type), e.name + QLatin1Char('\n') + e.data, m_list);
        item->setData(kNameRole, e.name);
        item->setData(kDataRole, e.data);
        item->setData(kTypeRole, e.type);
        item->setData(kAddressRole, e.address);
        item->setData(kIdRole, e.id);
    }
    // Selecting the last row fires currentItemChanged, so the newest entry's preview starts at
    // once.
    if (m_list->count() > 0)
        m_list->setCurrentRow(m_list->count() - 1);
}

// valid stays false when no row is current; callers return early on that.
ServerFilesWindow::Selected ServerFilesWindow::selected() const
{
    Selected s;
    const QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return s;
    s.valid = true;
    s.name = item->data(kNameRole).toString();
    s.data = item->data(kDataRole).toString();
    s.type = item->data(kTypeRole).toString();
    s.address = item->data(kAddressRole).toString();
    s.id = item->data(kIdRole).toLongLong();
    return s;
}

// Shows the row's upload time and, for pictures only, fetches the image. An earlier preview fetch
// is aborted first.
void ServerFilesWindow::preview()
{
    const Selected s = selected();
    m_detail->setText(s.valid ? QStringLiteral("Загружен на сервер: ") + s.data : QString());
    if (m_previewReply)
        m_previewReply->abort();
    m_preview->clear();
    if (!s.valid || !isRemotePicture(s.type) || !m_pictures)
        return;
    // Unlike checkOnline(), this gives no warning; offline, the preview simply stays empty.
    if (m_context.online && !m_context.online())
        return;
    m_previewReply
        = m_pictures->fetch(s.address, s.name, this, [this, s](Expected<QByteArray> body) {
              // The selection may have moved on while the fetch ran. A body for a row whose name
              // or upload time no longer matches is dropped, and bytes that do not decode as an
              // image leave the preview empty.
              const Selected now = selected();
              if (!body || now.name != s.name || now.data != s.data)
                  return;
              QPixmap picture;
              if (picture.loadFromData(*body))
                  m_preview->setPixmap(
                      picture.scaledToWidth(kPreviewWidth, Qt::SmoothTransformation));
          });
}

// The bar runs as an indicator until the first progress with a known total arrives, and its text
// reads the file name with a percentage.
void ServerFilesWindow::setTransfer(QNetworkReply *reply, const QString &what)
{
    m_transfer = reply;
    m_progress->setRange(0, 0);
    m_progress->setFormat(what + QStringLiteral(" %p%"));
    updateButtons();
}

// Progress is kept in thousandths so a large file still maps into int. For example, 512 of 2048
// bytes gives 250, shown as 25%. A total of zero or less keeps the indicator running.
void ServerFilesWindow::transferProgress(qint64 done, qint64 total)
{
    if (total > 0) {
        m_progress->setRange(0, 1000);
        m_progress->setValue(int(done * 1000 / total));
    }
}

// The reply pointer is cleared before updateButtons(), so isBusy() already sees the transfer as
// ended. Every transfer callback calls this first.
void ServerFilesWindow::endTransfer()
{
    m_transfer = nullptr;
    updateButtons();
}

void ServerFilesWindow::cancelTransfer()
{
    if (m_transfer)
        cancelHttp(m_transfer);
}

// Stops both kinds of work: the web transfer, if any, and the service's jobs.
void ServerFilesWindow::cancelWork()
{
    cancelTransfer();
    if (m_service)
        m_service->cancel();
}

// After the record is stored, the filter switches to the uploaded file's kind, and that refresh
// shows the new file.
void ServerFilesWindow::storeUpload(const RemoteFileUpload &upload, RemoteFileKind kind)
{
    m_service->upload(upload, [this, kind](Outcome o) {
        if (!o.succeeded())
            return fail(o);
        checkKind(kind);
    });
}

// Reads the chosen file and builds the upload record: data holds the current time, and dateFile
// the file's own modification time. The address comes from the customer keys for the file's type.
void ServerFilesWindow::uploadFile()
{
    if (!m_service || isBusy() || !checkOnline())
        return;
    const QString path
        = Prompts::instance().openFileName(this, QStringLiteral("Сохранить файл на сервере"),
                                           m_context.documentsFolder, QStringLiteral("*"));
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    // The program's own databases are read closed, so that nothing pending
    // stays behind in their journal.
    if (m_local->isOwnDatabase(path)) {
        m_local->closePeople();
        m_local->closeCashBook();
    }
    QString error;
    const QByteArray content = readWhole(path, &error);
    // An empty file is still uploaded; only a read error stops the upload.
    if (!error.isEmpty())
        return fail(Outcome::failed(error));

    RemoteFileUpload upload;
    upload.data = remoteFileTime(QDateTime::currentDateTime());
    upload.name = info.fileName();
    upload.type = remoteFileType(upload.name);
    upload.dateFile = remoteFileTime(info.lastModified());
    upload.user = m_context.userId;
    upload.address = customerKeys().uploadKey(upload.type);
    const RemoteFileKind kind = remoteFileKindOf(upload.type);
    // Other kinds carry their bytes in the service record and are stored in one step.
    if (kind != RemoteFileKind::Pictures) {
        upload.content = content;
        storeUpload(upload, kind);
        return;
    }
    // A picture's bytes go to the web server, and the record is stored without content. The record
    // is stored only after the picture upload succeeds, so a failed upload leaves no record
    // behind.
    upload.withContent = false;
    // The connection is checked again because the file dialog and the read came in between.
    if (!checkOnline())
        return;
    QNetworkReply *reply = m_pictures->upload(
        upload.address, upload.name, content, this,
        [this, upload, kind](Outcome o) {
            endTransfer();
            if (!o.succeeded())
                return fail(o);
            storeUpload(upload, kind);
        },
        [this](qint64 done, qint64 total) { transferProgress(done, total); });
    setTransfer(reply, upload.name);
}

// Uploads the estimate open in the main window. An unsaved "Новый документ" has no file and is
// refused with a warning.
void ServerFilesWindow::uploadEstimate()
{
    if (!m_service || isBusy())
        return;
    if (m_context.currentFile.isEmpty()) {
        Prompts::instance().warn(this, QStringLiteral("Нельзя сохранить \"Новый документ\""));
        return;
    }
    if (!checkOnline())
        return;
    const QFileInfo info(m_context.currentFile);
    QString error;
    const QByteArray content = readWhole(info.absoluteFilePath(), &error);
    if (!error.isEmpty())
        return fail(Outcome::failed(error));
    RemoteFileUpload upload;
    upload.data = remoteFileTime(QDateTime::currentDateTime());
    upload.name = info.fileName();
    // The type is ".sim" whatever the file's extension, so the record always files under
    // Estimates.
    upload.type = QStringLiteral(".sim");
    upload.dateFile = remoteFileTime(info.lastModified());
    upload.address = customerKeys().uploadKey(upload.type);
    upload.user = m_context.userId;
    upload.content = content;
    storeUpload(upload, RemoteFileKind::Estimates);
}

// Pictures come from the web server. Other files are read through the service, then handled by
// their name.
void ServerFilesWindow::download()
{
    if (!m_service || isBusy() || !checkOnline())
        return;
    const Selected s = selected();
    if (!s.valid)
        return;
    const RemoteFileEntry entry {s.data, s.name, s.type, s.address, s.id};
    if (isRemotePicture(s.type)) {
        downloadPicture(entry);
        return;
    }
    m_service->read(entry, [this](Expected<RemoteFileRecord> record) {
        if (!record)
            return fail(record.outcome());
        // The names are compared in lowercase. The two program databases replace local files
        // through their own handlers; every other file is saved where the user chooses.
        const QString lower = record->entry.name.toLower();
        if (lower == QLatin1String("peoplebase.db"))
            downloadPeople(*record);
        else if (lower == QLatin1String("cashbase.db"))
            downloadCash(*record);
        else
            saveDownloaded(*record);
    });
}

// The proposed path is built from the documents folder and the record's address and name; if it
// cannot be built, the failure is reported and nothing is asked. An empty answer from the dialog
// means the user cancelled.
void ServerFilesWindow::saveDownloaded(const RemoteFileRecord &record)
{
    const Expected<QString> proposed = RemoteFileDownload::proposedPath(
        m_context.documentsFolder, record.entry.address, record.entry.name);
    if (!proposed)
        return fail(proposed.outcome());
    const QString path
        = askOutputFileName(this, QStringLiteral("Загрузить файл с сервера"), *proposed,
                            QStringLiteral("*") + record.entry.type, m_local->outputCheck());
    if (path.isEmpty())
        return;
    if (RemoteFileDownload::writeFile(path, record.content).succeeded())
        Prompts::instance().inform(this, kDone);
    else
        Prompts::instance().error(this, kFailed);
}

// An empty safe name means the server's name cannot be used for a local file, so the download is
// refused before anything is asked.
void ServerFilesWindow::downloadPicture(const RemoteFileEntry &entry)
{
    const QString name = RemoteFileDownload::safeFileName(entry.name);
    if (name.isEmpty())
        return fail(Outcome::refused(
            QStringLiteral("Имя файла «%1» на сервере не годится для сохранения").arg(entry.name)));
    const QString folder
        = RemoteFileDownload::pictureFolder(m_context.documentsFolder, entry.address);
    // The target is asked for before the fetch, so a transfer starts only when it has somewhere to
    // go.
    const QString path = askOutputFileName(
        this, QStringLiteral("Загрузить файл с сервера"), folder + QLatin1Char('/') + name,
        QStringLiteral("*") + entry.type, m_local->outputCheck());
    if (path.isEmpty())
        return;
    QNetworkReply *reply = m_pictures->fetch(
        entry.address, entry.name, this,
        [this, path](Expected<QByteArray> body) {
            endTransfer();
            // A cancelled fetch ends quietly. A write failure shows "Ошибка" alone, while a fetch
            // failure adds the server's message.
            if (body.outcome().isCancelled())
                return;
            if (body && RemoteFileDownload::writeFile(path, *body).succeeded())
                Prompts::instance().inform(this, kDone);
            else
                Prompts::instance().error(this, kFailed, QString(),
                                          body ? QString() : body.outcome().message());
        },
        [this](qint64 done, qint64 total) { transferProgress(done, total); });
    setTransfer(reply, name);
}

// The people database is closed before its file is replaced, then reopened whether or not the
// replacement worked. The upgrade runs only on a new file.
void ServerFilesWindow::downloadPeople(const RemoteFileRecord &record)
{
    const QString proposed = m_local->peopleFile();
    const QString path = Prompts::instance().saveFileName(
        this, QStringLiteral("Загрузить файл с сервера"), proposed, QStringLiteral("*.db"));
    if (path.isEmpty())
        return;
    // The database must be closed before replaceDatabase() runs on its file.
    m_local->closePeople();
    const Outcome replaced
        = RemoteFileDownload::replaceDatabase(path, record.content, DatabaseFileKind::Parties);
    // A reopen error is reported and ends the method, so the replacement's own result is then not
    // shown.
    try {
        m_local->openPeople();
        if (replaced.succeeded())
            m_local->upgradePeople();
    } catch (const Error &e) {
        return Prompts::instance().error(this, kFailed, QString(), e.message());
    }
    // On failure the local file is left as it was, and no signal is sent.
    if (!replaced.succeeded())
        return downloadFailed(replaced);
    Prompts::instance().inform(this, kDone);
    emit peopleDatabaseArrived();
}

// The cash book is closed before anything is asked. If the local file is newer than the server's
// copy, the user must confirm before it is replaced.
void ServerFilesWindow::downloadCash(const RemoteFileRecord &record)
{
    const QString cashFile = m_local->cashBookFile();
    m_local->closeCashBook();
    bool replace = true;
    // If dateFile does not parse in this pattern, the date is invalid and the newer-file question
    // is skipped.
    const QDateTime stored
        = QDateTime::fromString(record.dateFile, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    const QFileInfo local(cashFile);
    // The question is asked only when the server date is valid, the local file exists, and the
    // local file is newer.
    if (stored.isValid() && local.exists() && local.lastModified() > stored)
        replace = Prompts::instance().confirm(
            this,
            QStringLiteral("Файл ") + cashFile
                + QStringLiteral(" имеет более позднюю версию. Заменить его на старый файл?"));
    if (replace) {
        const QString path = Prompts::instance().saveFileName(
            this, QStringLiteral("Загрузить файл с сервера"), cashFile, QStringLiteral("*.db"));
        if (!path.isEmpty()) {
            // Both databases are closed around the replacement and reopened after it; reopen
            // errors are only logged here.
            m_local->closePeople();
            const Outcome replaced = RemoteFileDownload::replaceDatabase(
                path, record.content, DatabaseFileKind::CashBook, m_context.userId);
            // Both databases are reopened even when the replacement failed.
            try {
                m_local->openPeople();
                m_local->openCashBook();
            } catch (const Error &e) {
                qWarning().noquote() << "reopening after the download:" << e.message();
            }
            if (replaced.succeeded())
                Prompts::instance().inform(this, kDone);
            else
                downloadFailed(replaced);
        }
    }
    // Emitted on every path, including a declined replacement or a cancelled file dialog, with the
    // local cash book's path.
    emit cashDatabaseArrived(cashFile);
}

void ServerFilesWindow::downloadFailed(const Outcome &outcome)
{
    // "Ошибка", then what was wrong with the file; the local one is untouched.
    Prompts::instance().error(this, kFailed + QLatin1Char('\n') + outcome.message(), QString(),
                              outcome.details());
}

// Asks before deleting the current row. For a picture, the web server's copy is removed first,
// then the service record.
void ServerFilesWindow::deleteFile()
{
    if (!m_service || isBusy() || !checkOnline())
        return;
    const Selected s = selected();
    if (!s.valid)
        return;
    if (!Prompts::instance().confirm(
            this, QStringLiteral("Удалить файл ") + s.name + QStringLiteral("?")))
        return;
    // Captures the selection by value, because the selection may change before a picture's removal
    // answers.
    auto removeRow = [this, s] {
        const RemoteFileEntry entry {s.data, s.name, s.type, s.address, s.id};
        m_service->remove(entry, [this](Outcome o) {
            if (!o.succeeded())
                return fail(o);
            refresh();
        });
    };
    // A file that is not a picture has only its record, so the record is removed at once.
    if (!isRemotePicture(s.type))
        return removeRow();
    QNetworkReply *reply
        = m_pictures->remove(s.address, s.name, this, [this, removeRow](Outcome o) {
              endTransfer();
              // The row goes even when the web server did not answer.
              if (o.succeeded())
                  Prompts::instance().inform(this, kDone);
              else
                  Prompts::instance().error(this, kFailed, QString(), o.message());
              removeRow();
          });
    setTransfer(reply, s.name);
}

// Asks once, then removes every record on the server through the service.
void ServerFilesWindow::deleteAll()
{
    if (!m_service || isBusy() || !checkOnline())
        return;
    if (!Prompts::instance().confirm(this, QStringLiteral("Удалить все файлы на сервере?")))
        return;
    m_service->removeAll([this](Outcome o) {
        if (!o.succeeded())
            return fail(o);
        // Only after a successful removal is the service closed and the list refreshed.
        m_service->close();
        refresh();
    });
}

} // namespace ruvo
