/*
 * Opens the server files window for the current storage once an internet connection is found, and
 * reports a missing connection instead. The window is given the online account, the documents
 * folder with its per-customer option, the customer list with the current customer and object, the
 * open file, and the internet check itself so it can test the connection again. An arriving people
 * database refreshes the pickers; an arriving cash book first has the phone's exchange file merged
 * and its outcome shown, then refreshes them. The window runs modally, and `w` lives until
 * runDialog returns.
 */
#include "ui/app/MainWindow.h"

#include "core/app/EstimateSession.h"
#include "core/cash/MobileCashMerge.h"
#include "core/online/InternetCheck.h"
#include "core/online/ServerFilesDatabases.h"
#include "ui/app/StorageAdapter.h"
#include "ui/common/Prompts.h"
#include "ui/online/ServerFilesWindow.h"

#include <QAction>
#include <QComboBox>

namespace ruvo {

void MainWindow::openServerFiles()
{
    if (!m_storage->hasStorage())
        return;
    if (!internetAvailable()) {
        Prompts::instance().warn(this, QStringLiteral("Отсутствует подключение к интернету"));
        return;
    }
    ServerFilesContext c;
    c.fileServer = m_online.fileServer;
    c.userId = m_online.userId;
    c.webServer = m_online.webServer;
    c.trustedCertificate = m_online.trustedCertificate;
    c.documentsFolder
        = m_settings.documentsFolder.isEmpty() ? m_paths.sm() : m_settings.documentsFolder;
    c.perCustomerFolders = m_folderPerCustomerAction->isChecked();
    for (int i = 0; i < m_customerBox->count(); ++i)
        c.customers << m_customerBox->itemText(i);
    c.customerIndex = m_customerBox->currentIndex();
    c.object = m_objectBox->currentText();
    c.currentFile = m_session.filePath();
    c.online = internetAvailable;
    ServerFilesWindow w(serverFilesDatabasesFor(*m_storage->databases()), this);
    w.prepare(c);
    connect(&w, &ServerFilesWindow::peopleDatabaseArrived, this, &MainWindow::registryChanged);
    // Whether or not the book was replaced, the phone's exchange file beside
    // it is merged, as when a cash book is opened.
    connect(&w, &ServerFilesWindow::cashDatabaseArrived, this, [this, &w](const QString &) {
        showOutcome(&w, mergeMobileCash(*m_storage->databases()));
        registryChanged();
    });
    Prompts::instance().runDialog(w);
}

} // namespace ruvo
