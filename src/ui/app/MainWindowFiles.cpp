// The current document in the main window: new, open, save, save as, the
// header fields, the parameters window and the coefficient panels.
#include "ui/app/MainWindow.h"

#include "core/app/EstimateSession.h"
#include "core/settings/OutputCheck.h"
#include "ui/common/OutputFileDialog.h"
#include "ui/common/Prompts.h"

#include "core/app/DocumentParties.h"
#include "core/coefficients/CoefficientSet.h"
#include "core/coefficients/DocumentCoefficients.h"
#include "core/common/NumberText.h"
#include "core/estimate/CostBreakdown.h"
#include "core/estimate/MaterialLine.h"
#include "core/output/DocumentHeadings.h"
#include "core/output/HeadingTexts.h"
#include "core/parties/DocumentFolders.h"
#include "core/settings/IniFile.h"
#include "ui/app/StorageAdapter.h"
#include "ui/catalogue/CataloguePanel.h"
#include "ui/coefficients/CoefficientEditorDialog.h"
#include "ui/coefficients/CoefficientPanel.h"
#include "ui/coefficients/CostBreakdownDrawer.h"
#include "ui/estimate/DocumentHeader.h"
#include "ui/estimate/DocumentParamsDialog.h"
#include "ui/estimate/EstimateModel.h"
#include "ui/estimate/EstimateOpenRunner.h"
#include "ui/estimate/EstimateTab.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace ruvo {

// Builds the coefficient panel, the cost breakdown drawer and the parameters dialog once, after
// the session has coefficients; a second call, or one before coefficients exist, returns at once.
// Several methods below call m_coefficientPanel without a null check, so they assume this has run.
void MainWindow::buildDocumentServices()
{
    if (m_coefficientPanel || !m_session.coefficients())
        return;
    DocumentCoefficients &coefficients = *m_session.coefficients();

    // The coefficient panel of the left panel (type and comment collapsed).
    m_coefficientPanel
        = new CoefficientPanel(coefficients, CoefficientPanel::Host::MainPanel, m_coefficientBox);
    m_coefficientBox->layout()->addWidget(m_coefficientPanel);
    connect(m_coefficientPanel, &CoefficientPanel::changed, this, &MainWindow::coefficientsEdited);
    connect(m_coefficientPanel, &CoefficientPanel::vatRowRemoved, this,
            [this] { m_vatModeGroup->hide(); });
    connect(m_coefficientPanel, &CoefficientPanel::failed, this, &MainWindow::showError);

    // The detail drawer of the totals, over the estimate grid: the money
    // columns, the totals and their button stay in sight.
    m_costBreakdown = new CostBreakdownDrawer;
    m_costBreakdown->hide();
    // The drawer is attached to the estimate view at column colKolvoDoc and starts hidden; only
    // toggleCostBreakdown shows it.
    m_costBreakdown->attachTo(m_estimate->view(), colKolvoDoc);

    m_paramsDialog = new DocumentParamsDialog(*m_parties, coefficients, this);
    // Dialog edits reach the session only outside loading, so filling the dialog from showParams,
    // which runs under a LoadingScope, is not fed back as an edit.
    connect(m_paramsDialog, &DocumentParamsDialog::modified, this, [this] {
        if (!m_session.isLoading())
            m_session.editParams(m_paramsDialog->params(m_session.params()));
    });
    connect(m_paramsDialog, &DocumentParamsDialog::recalcRequested, this,
            &MainWindow::computeTotals);
    connect(m_paramsDialog, &DocumentParamsDialog::customerChanged, this, [this](const QString &t) {
        // While the scope lives the session reports isLoading, so handlers that check it ignore
        // this programmatic change of the box.
        EstimateSession::LoadingScope loading(m_session);
        m_customerBox->setEditText(t);
    });
    connect(m_paramsDialog, &DocumentParamsDialog::objectChanged, this, [this](const QString &t) {
        EstimateSession::LoadingScope loading(m_session);
        m_objectBox->setEditText(t);
    });
    connect(m_paramsDialog, &DocumentParamsDialog::contractorChanged, this,
            [this](const QString &t) {
                EstimateSession::LoadingScope loading(m_session);
                m_contractorBox->setEditText(t);
            });
    connect(m_paramsDialog, &DocumentParamsDialog::nameWorkChanged, this, [this](const QString &t) {
        EstimateSession::LoadingScope loading(m_session);
        m_header->showNameOfWorks(t);
    });
    // Currency changes go straight to the grid and the catalogue; collectParams later reads the
    // currency back from the catalogue.
    connect(m_paramsDialog, &DocumentParamsDialog::currencyChanged, this, [this](int index) {
        m_estimate->setCurrency(index);
        m_catalogue->setCurrency(index);
    });
    connect(m_paramsDialog, &DocumentParamsDialog::partiesRegistered, this,
            [this] { refreshPickers(); });
    connect(m_paramsDialog, &DocumentParamsDialog::numberWanted, this, &MainWindow::proposeNumber);
    connect(m_paramsDialog, &DocumentParamsDialog::editorRequested, this,
            &MainWindow::editCoefficients);
    // The main panel is refreshed before coefficientsEdited, so it already shows the dialog's
    // changes when any recalculation runs.
    connect(m_paramsDialog, &DocumentParamsDialog::coefficientsChanged, this, [this](bool recalc) {
        m_coefficientPanel->refresh();
        coefficientsEdited(recalc);
    });
    connectPartyPickers();
    // Registries of older versions lack the address parts.
    try {
        // A failure is only logged: the window keeps working with the registry as it stands.
        m_parties->upgradeTables();
    } catch (const Error &e) {
        qWarning().noquote() << e.message();
    }
}

// Refills the customer, object and contractor lists from the registry while keeping each box's
// typed text; a registry error goes to the status bar instead.
void MainWindow::refreshPickers()
{
    if (!m_parties)
        return;
    try {
        const DocumentParties::Names names = m_parties->names();
        // Clearing and refilling the boxes fire change signals; inside the loading scope they are
        // not taken as edits.
        EstimateSession::LoadingScope loading(m_session);
        auto fill = [](QComboBox *box, const QStringList &names) {
            const QString text = box->currentText();
            box->clear();
            box->addItems(names);
            // clear() drops the edit text, so the text read before is put back after the items.
            box->setEditText(text);
        };
        fill(m_customerBox, names.customers);
        fill(m_objectBox, names.objects);
        fill(m_contractorBox, names.contractors);
    } catch (const Error &e) {
        showStatus(e.message());
    }
}

void MainWindow::setDocumentKind(DocumentKind kind)
{
    // Acts use the own template only.
    if (kind != DocumentKind::Estimate) {
        // Index 0 is the own template; acts get it forced and the box locked.
        m_templateBox->setCurrentIndex(0);
        m_templateBox->setEnabled(false);
    } else {
        m_templateBox->setEnabled(true);
    }
    if (m_paramsDialog)
        m_paramsDialog->setKind(kind);
    // Choosing the kind the document has already changes nothing.
    const bool changed = !m_session.isLoading() && m_session.setKind(kind);
    computeTotals();
    // Each kind has its own numbers.
    if (changed)
        proposeNumber();
}

void MainWindow::chooseTemplate(int index)
{
    // The index is clamped into the template range, so -1 from an emptied box becomes 0 and an
    // index past the end becomes the last template.
    const auto chosen = DocumentTemplate(std::clamp(index, 0, DocumentParams::templateCount - 1));
    // Only an estimate has the other templates.
    if (chosen != DocumentTemplate::Own && m_header->kind() != DocumentKind::Estimate) {
        // Both the header and the session switch to Estimate, and setDocumentKind may then propose
        // a new number for it.
        m_header->setKind(DocumentKind::Estimate);
        setDocumentKind(DocumentKind::Estimate);
    }
    if (!m_session.isLoading())
        m_session.setTemplate(chosen);
    // Params are synced even while loading, so the session's params always carry the box's
    // template.
    syncParams();
}

// A recalc request first pushes the current params; outside loading the session handles the edit
// itself, while during loading only a recalculation runs. An open breakdown drawer is redrawn
// after any recalc.
void MainWindow::coefficientsEdited(bool recalc)
{
    if (recalc)
        syncParams();
    if (!m_session.isLoading())
        m_session.coefficientsEdited(recalc);
    else if (recalc)
        m_session.recalculate();
    if (recalc && m_costBreakdown && m_costBreakdown->isVisible())
        showCostBreakdown();
}

void MainWindow::syncParams()
{
    // Copies the window's current fields into the session's params; most commands call this before
    // reading from or writing to the session.
    m_session.setParams(collectParams());
}

void MainWindow::computeTotals()
{
    // Totals depend on the params, so they are synced before recalculating; the drawer, if shown,
    // is redrawn with the new figures.
    syncParams();
    m_session.recalculate();
    if (m_costBreakdown && m_costBreakdown->isVisible())
        showCostBreakdown();
}

void MainWindow::applyVatSwitch()
{
    // Ignored while loading, so setting the radio from a loaded document does not rewrite the
    // coefficients.
    if (m_session.isLoading() || !m_session.coefficients())
        return;
    const Coefficient::VatMode mode = m_vatIncludedRadio->isChecked()
        ? Coefficient::VatMode::Included
        : Coefficient::VatMode::AddedOnTop;
    syncParams();
    // runShown reports a failure to the user; on failure the panel and the totals are left
    // untouched.
    if (runShown(this, [&] { return m_session.setVatSwitch(mode); }).isFailed())
        return;
    m_coefficientPanel->refresh();
    computeTotals();
}

void MainWindow::editCoefficients()
{
    if (!m_session.coefficients())
        return;
    CoefficientEditorDialog editor(*m_session.coefficients(), this);
    bool recalc = false;
    // changed records whether the editor reported any edit during exec; both flags are captured by
    // reference and read after exec returns.
    bool changed = false;
    connect(&editor, &CoefficientEditorDialog::changed, this, [&](bool r) {
        changed = true;
        recalc = recalc || r;
    });
    editor.exec();
    // Both coefficient panels are refreshed, since the editor changed the coefficients they show;
    // totals are recomputed whether or not anything changed.
    m_coefficientPanel->refresh();
    if (m_paramsDialog && m_paramsDialog->coefficientPanel())
        m_paramsDialog->coefficientPanel()->refresh();
    computeTotals();
    // Totals were just recomputed, so the edit is passed on with recalc false to avoid a second
    // recalculation.
    if (changed)
        coefficientsEdited(false);
}

void MainWindow::editParameters()
{
    if (!m_paramsDialog)
        return;
    // The dialog is loaded from freshly synced params and the header's kind, then runs modally;
    // its edits reach the session through the modified signal connected in buildDocumentServices.
    syncParams();
    m_paramsDialog->setParams(m_session.params());
    m_paramsDialog->setKind(m_header->kind());
    m_paramsDialog->reloadLists();
    m_paramsDialog->exec();
    m_coefficientPanel->refresh();
    computeTotals();
}

void MainWindow::showCostBreakdown()
{
    if (!m_storage->hasStorage())
        return;
    syncParams();
    // Fills the drawer from the session's current breakdown; on error the message goes to the
    // status bar and the drawer keeps its old lines.
    const Expected<QList<CostBreakdownLine>> lines = m_session.costBreakdown();
    if (!lines) {
        showStatus(lines.outcome().message());
        return;
    }
    m_costBreakdown->setLines(*lines);
}

void MainWindow::toggleCostBreakdown()
{
    if (!m_costBreakdown)
        return;
    // Hides the drawer if shown; otherwise fills it before showing, so it never opens with stale
    // lines.
    if (m_costBreakdown->isVisible()) {
        m_costBreakdown->hide();
        return;
    }
    showCostBreakdown();
    m_costBreakdown->show();
    m_costBreakdown->raise();
}

void MainWindow::showParamsOfSession()
{
    showParams(m_session.params());
}

void MainWindow::showParams(const DocumentParams &p)
{
    // Every widget is filled under a LoadingScope, so their change handlers do not feed the values
    // back to the session as edits.
    EstimateSession::LoadingScope loading(m_session);
    m_header->showParams(p);
    // The stored template is clamped to the box's items; for example, kind 7 in a box of 3 items
    // selects index 2.
    m_templateBox->setCurrentIndex(std::clamp(int(p.templateKind), 0, m_templateBox->count() - 1));
    m_templateBox->setEnabled(p.kind == DocumentKind::Estimate);
    m_customerBox->setEditText(p.customer);
    m_objectBox->setEditText(p.object);
    m_contractorBox->setEditText(p.contractor);
    if (m_paramsDialog) {
        m_paramsDialog->setParams(p);
        m_paramsDialog->setKind(p.kind);
    }
    // The catalogue shows prices in the document's currency.
    if (m_catalogue && m_catalogue->currency() != p.currency)
        m_catalogue->setCurrency(p.currency);
}

DocumentParams MainWindow::collectParams() const
{
    // Starts from the dialog's view of the params, or the session's own if there is no dialog,
    // then overlays what the main window shows; the window's boxes win where both hold a field.
    DocumentParams p
        = m_paramsDialog ? m_paramsDialog->params(m_session.params()) : m_session.params();
    m_header->fillParams(p);
    // A box with no selection (-1) maps to template 0.
    p.templateKind = DocumentTemplate(std::max(0, m_templateBox->currentIndex()));
    p.customer = m_customerBox->currentText();
    p.object = m_objectBox->currentText();
    p.contractor = m_contractorBox->currentText();
    // Without a catalogue the currency stays as the dialog or session had it.
    p.currency = m_catalogue ? m_catalogue->currency() : p.currency;
    p.tabIndex = m_documentTabs->currentIndex();
    p.customerLegalData = m_settings.customerLegal.legalData;
    p.contractorLegalData = m_settings.contractorLegal.legalData;
    // Headings come from settings last, so they are set on every collected copy.
    setDocumentHeadings(p, m_settings.headings);
    return p;
}

FolderOptions MainWindow::folderOptions() const
{
    FolderOptions o;
    o.perCustomer = m_folderPerCustomerAction->isChecked();
    o.detailAddress = m_settings.folderByAddress;
    o.region = m_settings.folderByRegion;
    o.area = m_settings.folderByArea;
    o.city = m_settings.folderByCity;
    o.street = m_settings.folderByStreet;
    o.house = m_settings.folderByHouse;
    o.apartment = m_settings.folderByApartment;
    return o;
}

QString MainWindow::documentFolder() const
{
    // The base is the documents folder setting, or m_paths.sm() when that is empty; with a
    // registry it is narrowed to a folder for the current customer and object, shaped by
    // folderOptions.
    const QString base
        = m_settings.documentsFolder.isEmpty() ? m_paths.sm() : m_settings.documentsFolder;
    if (!m_parties)
        return base;
    const FolderOptions o = folderOptions();
    try {
        return m_parties->customerFolder(base, m_customerBox->currentText(),
                                         m_objectBox->currentText(), o);
    } catch (const Error &e) {
        // The documents folder itself still takes the file.
        qWarning().noquote() << e.message();
        return base;
    }
}

void MainWindow::newDocument()
{
    // A start that failed built nothing to show a document with.
    if (!m_storage->hasStorage() || !m_settingsRead)
        return;
    // The new document is given the current params; its outcome is shown, and the widgets below
    // are refreshed whatever it was.
    const Outcome created = m_session.newDocument(collectParams(), QDate::currentDate());
    showOutcome(this, created);
    {
        EstimateSession::LoadingScope loading(m_session);
        // Renewing the dated prefix is done under a loading scope, so it is not taken as an edit
        // of the fresh document.
        m_header->renewDatedPrefix();
    }
    m_coefficientPanel->refresh();
    // Tab 0 is the estimate tab, the one a document opens on.
    m_documentTabs->setCurrentIndex(0);
    computeTotals();
}

void MainWindow::createDocument()
{
    // A refusal or cancel at the save prompt stops the command before anything changes.
    if (!askToSaveChanges())
        return;
    newDocument();
}

void MainWindow::openDocument()
{
    if (!askToSaveChanges())
        return;
    const QString path = Prompts::instance().openFileName(
        this, QStringLiteral("Открыть"), dialogFolder(), EstimateFile::dialogFilter());
    if (path.isEmpty())
        return;
    openFile(path);
}

void MainWindow::openGivenFile(const QString &path)
{
    // Before the start the file waits for it and takes the new document's place.
    if (!m_startupDone) {
        // Only the latest path is kept, made absolute now while the working directory is still the
        // one it was given against.
        m_startFile = QFileInfo(path).absoluteFilePath();
        return;
    }
    // A start-up that failed has already said why; there is nothing to open into.
    openFile(QFileInfo(path).absoluteFilePath());
}

void MainWindow::openHandedOver(const QStringList &paths)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    // The window is raised even when there is nothing to open.
    if (paths.isEmpty() || !m_storage->hasStorage())
        return;
    // One document at a time: the first file is the one opened, and a later
    // hand-over replaces one still waiting.
    m_handedOverFile = QFileInfo(paths.first()).absoluteFilePath();
    openHandedOverFile();
}

void MainWindow::openHandedOverFile()
{
    // The pending path is kept, and retried by m_handOverTimer, while anything listed below is
    // going on.
    if (m_handedOverFile.isEmpty() || m_closing)
        return;
    // Never under an open question or dialog, nor beside a conversion: the
    // document they work on must stay the one they were opened for.
    if (m_openingHandedOver || QApplication::activeModalWidget() || isBusy()) {
        m_handOverTimer->start();
        return;
    }
    // The path is taken before asking to save, so a hand-over that arrives during that prompt
    // queues itself instead of being dropped.
    const QString path = std::exchange(m_handedOverFile, QString());
    // The flag marks the save prompt as this one's, so a nested hand-over waits for the timer
    // instead of asking a second time.
    m_openingHandedOver = true;
    const bool go = askToSaveChanges();
    m_openingHandedOver = false;
    // The window may have started closing while the prompt was up, and then nothing is opened.
    if (go && !m_closing)
        openFile(path);
}

bool MainWindow::openFile(const QString &path)
{
    if (!m_storage->hasStorage() || !m_settingsRead)
        return false;
    // The opened document's base params come from the current window, reset by clearForNewDocument
    // with today's date.
    DocumentParams base = collectParams();
    base.clearForNewDocument(QDate::currentDate());
    const Outcome opened = EstimateOpenRunner::open(this, m_session, path, base);
    // Messages from the open go to the status bar through this callback.
    showOutcome(this, opened, [this](const QString &text) { showStatus(text); });
    if (!opened.succeeded())
        return false;
    // Later open and save dialogs start in this file's folder.
    m_documentDialogFolder = QFileInfo(path).absolutePath();
    m_coefficientPanel->refresh();
    m_documentTabs->setCurrentIndex(0);
    computeTotals();
    return true;
}

Outcome MainWindow::saveTo(const QString &path)
{
    // Without storage the save reports cancelled, the same result as a user cancel.
    if (!m_storage->hasStorage())
        return Outcome::cancelled();
    // The estimate tab is what a file holds.
    m_documentTabs->setCurrentIndex(0);
    syncParams();
    const Outcome saved = m_session.saveAs(path);
    showOutcome(this, saved, [this](const QString &text) { showStatus(text); });
    return saved;
}

Outcome MainWindow::saveDocument()
{
    // A document never saved to a file goes through Save As.
    if (!m_session.hasFile())
        return saveDocumentAs();
    return saveTo(m_session.filePath());
}

QString MainWindow::dialogFolder() const
{
    // After an open or a save-as the dialogs go back where that document
    // lies, until the user picks another customer.
    if (!m_documentDialogFolder.isEmpty() && QFileInfo(m_documentDialogFolder).isDir())
        return m_documentDialogFolder;
    return documentFolder();
}

Outcome MainWindow::saveDocumentAs()
{
    const QString folder = dialogFolder();
    QString error;
    // The chosen folder is created unless it is the documents folder itself; a failure is only
    // shown in the status bar, and the dialog still opens.
    if (QDir::cleanPath(folder) != QDir::cleanPath(m_settings.documentsFolder)
        && !DocumentFolders::ensureFolder(folder, &error))
        showStatus(error);
    const QString proposed
        = QDir(folder).filePath(EstimateFile::proposedFileName(collectParams())
                                + QStringLiteral(".") + EstimateFile::extension());
    const QString path = askOutputFileName(
        this, QStringLiteral("Сохранить как..."), proposed, EstimateFile::dialogFilter(),
        m_storage->hasStorage() ? m_storage->outputCheck() : OutputCheck(m_paths));
    if (path.isEmpty())
        return Outcome::cancelled();
    const Outcome saved = saveTo(path);
    // Only a successful save moves the dialog folder to the saved file's folder and adds the file
    // to the recent documents.
    if (saved.succeeded()) {
        m_documentDialogFolder = QFileInfo(m_session.filePath()).absolutePath();
        recordRecentDocument();
    }
    return saved;
}

} // namespace ruvo
