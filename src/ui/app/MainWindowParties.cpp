// The main window's side of customers, objects, contractors and the
// document folders: the pickers, the registry windows, the search window,
// the documents folder and the pictures of a customer.
#include "ui/app/MainWindow.h"

#include "core/app/AppSettings.h"
#include "core/app/DocumentParties.h"
#include "core/app/EstimateSession.h"
#include "core/parties/DocumentFolders.h"
#include "core/parties/PartyNames.h"
#include "core/parties/PartyRegisters.h"
#include "core/parties/PartyRegistration.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"
#include "ui/app/RegisterLauncher.h"
#include "ui/app/StorageAdapter.h"
#include "ui/common/Prompts.h"
#include "ui/estimate/DocumentHeader.h"
#include "ui/estimate/DocumentParamsDialog.h"
#include "ui/parties/ContractorsWindow.h"
#include "ui/parties/CustomersWindow.h"
#include "ui/parties/DocumentSearchWindow.h"
#include "ui/parties/DocumentsFolderDialog.h"
#include "ui/parties/PictureViewer.h"

#include <QAction>
#include <QComboBox>
#include <QDebug>
#include <QFileInfo>
#include <QLineEdit>

namespace ruvo {

namespace {

// The entry of a picker that names `name`, however its quotes are written.
int partyIndex(const QComboBox *box, const QString &name)
{
    // Copies the picker's entries so PartyNames::indexIn can match `name` against them as text;
    // callers treat a negative result as no matching entry.
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return int(PartyNames::indexIn(items, name));
}

} // namespace

// The customer and contractor registry windows are obtained from m_registers each time rather than
// kept by the main window.
CustomersWindow *MainWindow::customersWindow()
{
    return m_registers->customers();
}

ContractorsWindow *MainWindow::contractorsWindow()
{
    return m_registers->contractors();
}

// The pickers are rebuilt first and then, only when the parameters dialog exists, its lists are
// reloaded, so both show the registry as it now stands.
void MainWindow::registryChanged()
{
    refreshPickers();
    if (m_paramsDialog)
        m_paramsDialog->reloadLists();
}

// The registry window is opened at whatever name the picker currently shows, typed or chosen.
void MainWindow::openCustomersWindow()
{
    m_registers->openCustomers(m_customerBox->currentText());
}

void MainWindow::openContractorsWindow()
{
    m_registers->openContractors(m_contractorBox->currentText());
}

// Choosing a customer or an object from a list runs the pick handlers, which also fill in the
// linked party; finishing typing runs the commit handlers, which register the typed name. The
// contractor has no linked party, so both of its signals go to the commit handler. The parameters
// dialog's requests are wired only if that dialog already exists when this runs.
void MainWindow::connectPartyPickers()
{
    connect(m_customerBox, &QComboBox::activated, this, &MainWindow::customerPicked);
    connect(m_objectBox, &QComboBox::activated, this, &MainWindow::objectPicked);
    connect(m_contractorBox, &QComboBox::activated, this, &MainWindow::contractorCommitted);
    connect(m_customerBox->lineEdit(), &QLineEdit::editingFinished, this,
            &MainWindow::customerCommitted);
    connect(m_objectBox->lineEdit(), &QLineEdit::editingFinished, this,
            &MainWindow::objectCommitted);
    connect(m_contractorBox->lineEdit(), &QLineEdit::editingFinished, this,
            &MainWindow::contractorCommitted);
    if (m_paramsDialog) {
        connect(m_paramsDialog, &DocumentParamsDialog::customersWindowRequested, this,
                &MainWindow::openCustomersWindow);
        connect(m_paramsDialog, &DocumentParamsDialog::contractorsWindowRequested, this,
                &MainWindow::openContractorsWindow);
    }
}

namespace {

// Registers what was typed; true when something new was added.
bool registerTyped(const DocumentParties &parties, const QString &customer, const QString &object,
                   const QString &contractor, QString *error)
{
    // A registration error is turned into a message in *error and a false result, so each caller
    // decides how to show it; `error` must point at a string.
    try {
        return parties.registerTyped(customer, object, contractor).anyAdded();
    } catch (const Error &e) {
        *error = e.message();
        return false;
    }
}

} // namespace

// Nothing is registered while the session is loading, so text the program sets is not taken as
// typed; a blank name or missing parties also stops it. A failed registration is shown, yet a
// number is still proposed.
void MainWindow::customerCommitted()
{
    if (m_session.isLoading() || !m_parties || m_customerBox->currentText().trimmed().isEmpty())
        return;
    QString error;
    // Only the customer is passed; the object and contractor go as empty strings.
    if (registerTyped(*m_parties, m_customerBox->currentText(), {}, {}, &error)) {
        registryChanged();
    }
    if (!error.isEmpty())
        showError(error);
    proposeNumber();
}

// Picking a customer fills in that customer's first object. The object box is changed inside a
// LoadingScope, so handlers that check isLoading ignore the change.
void MainWindow::customerPicked()
{
    if (!m_parties)
        return;
    const QString customer = m_customerBox->currentText();
    runShown(this, [&] {
        const QString object = m_parties->firstObjectOf(customer);
        if (!object.isEmpty()) {
            EstimateSession::LoadingScope loading(m_session);
            const int i = partyIndex(m_objectBox, object);
            // An object that is not among the picker's entries is reported and the object box
            // emptied, rather than left showing an object of another customer.
            if (i >= 0) {
                m_objectBox->setCurrentIndex(i);
            } else {
                Prompts::instance().inform(this, QStringLiteral("Объект не найден"));
                m_objectBox->setEditText(QString());
            }
        }
    });
    // The session takes the boxes after the lookup block, whether or not an object was filled in.
    takePickedParties();
    proposeNumber();
}

void MainWindow::takePickedParties()
{
    // The boxes the pick filled in are the user's choice, not the program's.
    m_session.setCustomer(m_customerBox->currentText());
    m_session.setObject(m_objectBox->currentText());
    syncParams();
}

// An object is registered under the customer shown, so a blank customer stops it as well as a
// blank object.
void MainWindow::objectCommitted()
{
    if (m_session.isLoading() || !m_parties || m_objectBox->currentText().trimmed().isEmpty()
        || m_customerBox->currentText().trimmed().isEmpty())
        return;
    QString error;
    if (registerTyped(*m_parties, m_customerBox->currentText(), m_objectBox->currentText(), {},
                      &error)) {
        registryChanged();
    }
    if (!error.isEmpty())
        showError(error);
    proposeNumber();
}

// The reverse of a customer pick: the owner of the chosen object is looked up, with the current
// customer passed along, and the customer box is set to it. No owner, or an owner missing from the
// picker, gives a warning and an empty customer box.
void MainWindow::objectPicked()
{
    if (!m_parties)
        return;
    runShown(this, [&] {
        const QString owner
            = m_parties->ownerOfObject(m_objectBox->currentText(), m_customerBox->currentText());
        EstimateSession::LoadingScope loading(m_session);
        const int i = owner.isEmpty() ? -1 : partyIndex(m_customerBox, owner);
        if (i < 0) {
            Prompts::instance().warn(this, QStringLiteral("Заказчик не найден"));
            m_customerBox->setEditText(QString());
        } else if (!PartyNames::same(m_customerBox->currentText(), owner)) {
            m_customerBox->setCurrentIndex(i);
            m_documentDialogFolder.clear();
        }
    });
    takePickedParties();
    proposeNumber();
}

// Registers only the contractor; unlike the customer and object handlers, it proposes no document
// number.
void MainWindow::contractorCommitted()
{
    if (m_session.isLoading() || !m_parties || m_contractorBox->currentText().trimmed().isEmpty())
        return;
    QString error;
    if (registerTyped(*m_parties, {}, {}, m_contractorBox->currentText(), &error)) {
        registryChanged();
    }
    if (!error.isEmpty())
        showError(error);
}

// Parameters are synced first so the proposal is made from the current parties. A failed proposal
// only shows in the status bar and leaves the header as it was; the header is updated under a
// LoadingScope so its change is not taken as a user edit.
void MainWindow::proposeNumber()
{
    if (m_session.isLoading())
        return;
    syncParams();
    const Outcome proposed = m_session.proposeNumber();
    if (proposed.isFailed()) {
        showStatus(proposed.message());
        return;
    }
    EstimateSession::LoadingScope loading(m_session);
    m_header->showNumber(m_session.params().number);
}

// Re-reads the legal-form flags and the folder-naming options from the ini file, then syncs the
// parameters so the document takes them.
void MainWindow::reloadPartySettings()
{
    runShown(this, [&] {
        IniFile ini(m_paths.iniFile());
        m_settings.customerLegal = AppSettings::readLegal(ini, settings::customerLegal);
        m_settings.contractorLegal = AppSettings::readLegal(ini, settings::contractorLegal);
        m_settings.folderByAddress = settings::folderByAddress.read(ini);
        m_settings.folderByRegion = settings::folderByRegion.read(ini);
        m_settings.folderByArea = settings::folderByArea.read(ini);
        m_settings.folderByCity = settings::folderByCity.read(ini);
        m_settings.folderByStreet = settings::folderByStreet.read(ini);
        m_settings.folderByHouse = settings::folderByHouse.read(ini);
        m_settings.folderByApartment = settings::folderByApartment.read(ini);
    });
    syncParams();
}

// The dialog starts at the stored documents folder or, when none is stored, at m_paths.sm(). Only
// an accepted dialog changes the folder and the per-customer option, and then the folder
// remembered for the document dialog is cleared.
void MainWindow::chooseDocumentsFolder()
{
    DocumentsFolderDialog dialog(this);
    dialog.setFolder(m_settings.documentsFolder.isEmpty() ? m_paths.sm()
                                                          : m_settings.documentsFolder);
    dialog.setPerCustomer(m_folderPerCustomerAction->isChecked());
    dialog.setProgramFolder(m_paths.root());
    if (Prompts::instance().runDialog(dialog) != QDialog::Accepted)
        return;
    m_settings.documentsFolder = dialog.folder();
    m_folderPerCustomerAction->setChecked(dialog.perCustomer());
    m_documentDialogFolder.clear();
}

// The search needs storage because it reads the party registers from its databases; it is given
// the documents folder with its folder options, and the customer list with the current customer
// and object. Cancelling or choosing no file leaves everything as it was.
void MainWindow::openDocumentSearch()
{
    if (!m_storage->hasStorage())
        return;
    DocumentSearchWindow search(partyRegistersFor(*m_storage->databases()), this);
    QStringList customers;
    for (int i = 0; i < m_customerBox->count(); ++i)
        customers << m_customerBox->itemText(i);
    search.setDocumentsFolder(m_settings.documentsFolder.isEmpty() ? m_paths.sm()
                                                                   : m_settings.documentsFolder,
                              folderOptions());
    search.setCustomers(customers, m_customerBox->currentText(), m_objectBox->currentText());
    if (Prompts::instance().runDialog(search) != QDialog::Accepted || search.chosenFile().isEmpty())
        return;
    // The found file is opened only when the current document is safe.
    if (!askToSaveChanges())
        return;
    // The folder of the found file is remembered only when openFile succeeds.
    const QString path = search.chosenFile();
    if (openFile(path))
        m_documentDialogFolder = QFileInfo(path).absolutePath();
}

// Pictures need a customer. With per-customer folders the browse starts in the pictures folder of
// the customer's document folder, which is created first; a failure to create it is shown and
// stops here. Otherwise the browse starts in the documents folder.
void MainWindow::openPictures()
{
    if (m_customerBox->currentText().trimmed().isEmpty()) {
        Prompts::instance().warn(this, QStringLiteral("Выберите заказчика"));
        return;
    }
    QString folder
        = m_settings.documentsFolder.isEmpty() ? m_paths.sm() : m_settings.documentsFolder;
    if (m_folderPerCustomerAction->isChecked()) {
        folder = DocumentFolders::pictureFolder(documentFolder());
        QString error;
        if (!DocumentFolders::ensureFolder(documentFolder(), &error)) {
            showError(error);
            return;
        }
    }
    const QString image = Prompts::instance().openFileName(
        this, QStringLiteral("Открыть изображение"), folder, PictureViewer::dialogFilter());
    if (image.isEmpty())
        return;
    // The viewer deletes itself when closed, so nothing else has to free it, and it is shown
    // without blocking the main window.
    auto *viewer = new PictureViewer(this);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->openImage(image);
    viewer->show();
}

} // namespace ruvo
