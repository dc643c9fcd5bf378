#pragma once

#include "core/common/RemoteServerConfig.h"
#include "core/online/RemoteFileStore.h"

#include <QDialog>
#include <QNetworkAccessManager>
#include <QPointer>
#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QNetworkReply;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QComboBox;
class QTreeWidget;

namespace ruvo {

class ServerFilesDatabases;
class RemoteFileService;
class RemotePictures;

// What "Файлы на сервере Руво" takes from the main window when it opens.
struct ServerFilesContext
{
    RemoteServerConfig fileServer;
    QString userId;
    QString webServer;
    QString trustedCertificate;
    QString documentsFolder;
    bool perCustomerFolders = true;
    QStringList customers; // the main window's customer picker
    int customerIndex = -1;
    QString object; // the main window's object text
    QString currentFile; // the open estimate's file; empty for "Новый документ"
    std::function<bool()> online; // the system reports an internet connection
};

// "Файлы на сервере Руво" (TServerSmeta): the user's files on the maker's
// server by kind and customer; upload, download, preview and deletion. The
// server is worked on another thread and the web server through the event
// loop, so the window stays live; its buttons wait while a job runs.
class ServerFilesWindow : public QDialog
{
    Q_OBJECT

public:
    ServerFilesWindow(std::unique_ptr<ServerFilesDatabases> local, QWidget *parent = nullptr);
    ~ServerFilesWindow() override;

    // Reads the main window's state; call before every showing.
    void prepare(const ServerFilesContext &context);

    void refresh();
    void uploadFile();
    void uploadEstimate();
    void download();
    void deleteFile();
    void deleteAll();
    // Gives up the transfer and the server jobs under way.
    void cancelWork();
    void cancelTransfer();

    bool isBusy() const;
    QListWidget *fileList() const { return m_list; }

signals:
    // A people database arrived: the pickers and registries list it again.
    void peopleDatabaseArrived();
    // A cash database arrived (or the user kept the local one): the mobile
    // exchange merges it now.
    void cashDatabaseArrived(const QString &cashBookFile);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    struct Selected
    {
        bool valid = false;
        QString name;
        QString data;
        QString type;
        QString address;
        qint64 id = 0;
    };

    bool checkOnline();
    Selected selected() const;
    RemoteCustomerKeys customerKeys() const;
    void checkKind(RemoteFileKind kind);
    void buildTrees();
    void showList(const QList<RemoteFileEntry> &rows);
    void preview();
    void saveDownloaded(const RemoteFileRecord &record);
    void downloadPicture(const RemoteFileEntry &entry);
    void downloadPeople(const RemoteFileRecord &record);
    void downloadCash(const RemoteFileRecord &record);
    void downloadFailed(const Outcome &outcome);
    void storeUpload(const RemoteFileUpload &upload, RemoteFileKind kind);
    void setTransfer(QNetworkReply *reply, const QString &what);
    void transferProgress(qint64 done, qint64 total);
    void endTransfer();
    void updateButtons();
    void fail(const Outcome &outcome);

    std::unique_ptr<ServerFilesDatabases> m_local;
    ServerFilesContext m_context;
    std::unique_ptr<RemoteFileService> m_service;
    QNetworkAccessManager m_network;
    std::unique_ptr<RemotePictures> m_pictures;
    QPointer<QNetworkReply> m_transfer;
    QPointer<QNetworkReply> m_previewReply;

    QTreeWidget *m_typeTree = nullptr;
    QTreeWidget *m_customerTree = nullptr;
    QListWidget *m_list = nullptr;
    QLabel *m_preview = nullptr;
    QLabel *m_detail = nullptr;
    QComboBox *m_customerField = nullptr;
    QList<QRadioButton *> m_kindButtons;
    QList<QPushButton *> m_tools;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_filling = false;
};

} // namespace ruvo
