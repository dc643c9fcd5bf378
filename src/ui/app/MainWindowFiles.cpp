// The current document in the main window: new, open, save, save as, the
// header fields, the parameters window and the coefficient panels.
#include "ui/app/MainWindow.h"

#include "core/app/EstimateSession.h"
#include "ui/common/Prompts.h"

#include "core/coefficients/DocumentCoefficients.h"
#include "core/coefficients/CostBreakdown.h"
#include "core/common/NumberText.h"
#include "core/data/IniFile.h"
#include "core/data/Databases.h"
#include "core/estimate/KoefRow.h"
#include "core/estimate/MaterialLine.h"
#include "core/parties/DocumentFolders.h"
#include "core/parties/DocumentNumbers.h"
#include "core/parties/PartyRegistration.h"
#include "ui/catalogue/CataloguePanel.h"
#include "ui/coefficients/CoefficientEditorDialog.h"
#include "ui/coefficients/CoefficientPanel.h"
#include "ui/coefficients/CostBreakdownDrawer.h"
#include "ui/estimate/EstimateModel.h"
#include "ui/estimate/EstimateTab.h"
#include "ui/estimate/DocumentParamsDialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace ruvo {

void MainWindow::buildDocumentServices()
{
    if (m_koefPanel || !m_session.coefficients())
        return;
    DocumentCoefficients &coefficients = *m_session.coefficients();

    // The coefficient panel of the left panel (type and comment collapsed).
    m_koefPanel = new CoefficientPanel(coefficients, CoefficientPanel::Host::MainPanel, m_koefBox);
    m_koefBox->layout()->addWidget(m_koefPanel);
    connect(m_koefPanel, &CoefficientPanel::changed, this, [this](bool recalc) {
        if (recalc)
            computeTotals();
        markModified();
    });
    connect(m_koefPanel, &CoefficientPanel::vatRowRemoved, this, [this] { RadioGroupNDS->hide(); });
    connect(m_koefPanel, &CoefficientPanel::failed, this, &MainWindow::showError);

    // The detail drawer of the totals, over the document area.
    m_costBreakdown = new CostBreakdownDrawer(m_documentArea);
    m_costBreakdown->hide();

    m_paramsDialog = new DocumentParamsDialog(*m_module, coefficients, this);
    m_paramsDialog->showError = [this](const QString &t) {
        showError(t);
    };
    connect(m_paramsDialog, &DocumentParamsDialog::modified, this, &MainWindow::markModified);
    connect(m_paramsDialog, &DocumentParamsDialog::recalcRequested, this, &MainWindow::computeTotals);
    connect(m_paramsDialog, &DocumentParamsDialog::customerChanged, this, [this](const QString &t) {
        EstimateSession::LoadingScope loading(m_session);
        ComboBoxZakaz->setEditText(t);
    });
    connect(m_paramsDialog, &DocumentParamsDialog::objectChanged, this, [this](const QString &t) {
        EstimateSession::LoadingScope loading(m_session);
        ComboBoxObject->setEditText(t);
    });
    connect(m_paramsDialog, &DocumentParamsDialog::contractorChanged, this, [this](const QString &t) {
        EstimateSession::LoadingScope loading(m_session);
        ComboBoxPodryad->setEditText(t);
    });
    connect(m_paramsDialog, &DocumentParamsDialog::nameWorkChanged, this, [this](const QString &t) {
        EstimateSession::LoadingScope loading(m_session);
        EditNameWork->setText(t);
    });
    connect(m_paramsDialog, &DocumentParamsDialog::currencyChanged, this, [this](int index) {
        m_estimate->setCurrency(index);
        m_catalogue->EditValutaChange(index);
    });
    connect(m_paramsDialog, &DocumentParamsDialog::partiesRegistered, this, [this] { refreshPickers(); });
    connect(m_paramsDialog, &DocumentParamsDialog::numberWanted, this, [this] {
        if (!NumericSmeta->text().trimmed().isEmpty() || !m_module)
            return;
        try {
            const int last = DocumentNumbers::lastDocumentNumber(
                m_module->parties().db(), ComboBoxZakaz->currentText(),
                ComboBoxObject->currentText(), DocumentKind(ComboBox3->currentIndex()));
            NumericSmeta->setText(QString::number(last + 1));
        } catch (const Error &e) {
            showStatus(e.message());
        }
    });
    connect(m_paramsDialog, &DocumentParamsDialog::editorRequested, this, &MainWindow::spdEditorKoefClick);
    connect(m_paramsDialog, &DocumentParamsDialog::coefficientsChanged, this, [this](bool recalc) {
        m_koefPanel->refresh();
        if (recalc)
            computeTotals();
    });
    connect(m_catalogue, &CataloguePanel::currencyChanged, this, &MainWindow::markModified);
}

void MainWindow::refreshPickers()
{
    if (!m_module)
        return;
    try {
        SqliteDatabase &people = m_module->parties().db();
        EstimateSession::LoadingScope loading(m_session);
        auto fill = [](QComboBox *box, const QStringList &names) {
            const QString text = box->currentText();
            box->clear();
            box->addItems(names);
            box->setEditText(text);
        };
        fill(ComboBoxZakaz, PartyRegistration::customerNames(people));
        fill(ComboBoxObject, PartyRegistration::objectNames(people));
        fill(ComboBoxPodryad, PartyRegistration::contractorNames(people));
    } catch (const Error &e) {
        showStatus(e.message());
    }
}

void MainWindow::headerChanged()
{
    if (m_session.isLoading())
        return;
    syncParams();
    markModified();
}

void MainWindow::ComboBox3Change(int index)
{
    const DocumentKind kind = DocumentKind(std::clamp(index, 0, 2));
    // Acts use the own template only.
    if (kind != DocumentKind::Estimate) {
        ComboBoxShablon->setCurrentIndex(0);
        ComboBoxShablon->setEnabled(false);
    } else {
        ComboBoxShablon->setEnabled(true);
    }
    if (m_paramsDialog)
        m_paramsDialog->setKind(kind);
    computeTotals();
    markModified();
}

void MainWindow::ComboBoxShablonChange(int index)
{
    // Only an estimate has the other templates.
    if (index > 0 && ComboBox3->currentIndex() != 0) {
        ComboBox3->setCurrentIndex(0);
        ComboBox3Change(0);
    }
    syncParams();
    markModified();
}

void MainWindow::syncParams()
{
    m_session.setParams(collectParams());
}

void MainWindow::computeTotals()
{
    syncParams();
    m_session.recalculate();
    if (m_costBreakdown && m_costBreakdown->isVisible())
        showCostBreakdown();
}

void MainWindow::rbtSummaChange()
{
    if (m_session.isLoading() || !m_session.coefficients())
        return;
    const bool included = rbtVtomChisle->isChecked();
    try {
        m_session.coefficients()->apply([&](SqliteDatabase &db) { KoefRow::writeVatMode(db, included, true); });
    } catch (const Error &e) {
        showError(e.message());
        return;
    }
    m_koefPanel->refresh();
    computeTotals();
    markModified();
}

void MainWindow::spdEditorKoefClick()
{
    if (!m_session.coefficients())
        return;
    CoefficientEditorDialog editor(*m_session.coefficients(), this);
    bool recalc = false;
    bool changed = false;
    connect(&editor, &CoefficientEditorDialog::changed, this, [&](bool r) {
        changed = true;
        recalc = recalc || r;
    });
    editor.exec();
    m_koefPanel->refresh();
    if (m_paramsDialog && m_paramsDialog->koefFrame())
        m_paramsDialog->koefFrame()->refresh();
    computeTotals();
    if (changed)
        markModified();
}

void MainWindow::spdTParametryClick()
{
    if (!m_paramsDialog)
        return;
    syncParams();
    m_paramsDialog->setParams(m_session.params());
    m_paramsDialog->setKind(DocumentKind(ComboBox3->currentIndex()));
    m_paramsDialog->reloadLists();
    m_paramsDialog->exec();
    m_koefPanel->refresh();
    computeTotals();
}

void MainWindow::showCostBreakdown()
{
    if (!m_module)
        return;
    try {
        SqliteDatabase &db = m_module->estimate().db();
        const DocumentParams p = collectParams();
        m_costBreakdown->setLines(costBreakdown(m_estimate->totals().worksSum, KoefRow::readAll(db),
                                          p.amounts(), p.documentKind(),
                                          MaterialLine::readAll(db)));
    } catch (const Error &e) {
        showStatus(e.message());
    }
}

void MainWindow::spdViewKoefClick()
{
    if (!m_costBreakdown)
        return;
    if (m_costBreakdown->isVisible()) {
        m_costBreakdown->hide();
        return;
    }
    showCostBreakdown();
    // Slides in over the right part of the document area.
    const int w = std::min(420, m_documentArea->width() / 2);
    m_costBreakdown->setGeometry(m_documentArea->width() - w, 0, w, m_documentArea->height());
    m_costBreakdown->show();
    m_costBreakdown->raise();
}

void MainWindow::showParamsOfSession()
{
    showParams(m_session.params());
}

void MainWindow::showParams(const DocumentParams &p)
{
    EstimateSession::LoadingScope loading(m_session);
    ComboBox3->setCurrentIndex(std::clamp(p.kind, 0, 2));
    ComboBoxShablon->setCurrentIndex(std::clamp(p.templateIndex, 0, ComboBoxShablon->count() - 1));
    ComboBoxShablon->setEnabled(p.kind == 0);
    DateEdit->setDate(p.date.isValid() ? p.date : QDate::currentDate());
    NumericSmetaWord->setText(p.numberPrefix);
    NumericSmeta->setText(p.number);
    EditNameWork->setText(p.nameOfWorks);
    ComboBoxZakaz->setEditText(p.customer);
    ComboBoxObject->setEditText(p.object);
    ComboBoxPodryad->setEditText(p.contractor);
    if (m_paramsDialog) {
        m_paramsDialog->setParams(p);
        m_paramsDialog->setKind(p.documentKind());
    }
    // The catalogue shows prices in the document's currency.
    if (m_catalogue && m_catalogue->currency() != p.currency)
        m_catalogue->EditValutaChange(p.currency);
}

DocumentParams MainWindow::collectParams() const
{
    DocumentParams p = m_paramsDialog ? m_paramsDialog->params(m_session.params())
                                      : m_session.params();
    p.kind = ComboBox3->currentIndex();
    p.templateIndex = std::max(0, ComboBoxShablon->currentIndex());
    p.date = DateEdit->date();
    p.numberPrefix = NumericSmetaWord->text();
    p.number = NumericSmeta->text();
    p.nameOfWorks = EditNameWork->text();
    p.customer = ComboBoxZakaz->currentText();
    p.object = ComboBoxObject->currentText();
    p.contractor = ComboBoxPodryad->currentText();
    p.currency = m_catalogue ? m_catalogue->currency() : p.currency;
    p.tabIndex = TabControl1->currentIndex();
    p.setHeadings(HeadingTexts::fromSettings(m_settings));
    return p;
}

QString MainWindow::documentFolder() const
{
    const QString base = m_settings.smetaFolder.isEmpty() ? m_paths.sm() : m_settings.smetaFolder;
    if (!m_module)
        return base;
    FolderOptions o;
    o.perCustomer = MCheckBossDir->isChecked();
    o.detailAddress = m_settings.checkBoxDetailAddress;
    o.region = m_settings.checkBoxRegion;
    o.area = m_settings.checkBoxArea;
    o.city = m_settings.checkBoxCity;
    o.street = m_settings.checkBoxStreet;
    o.house = m_settings.checkBoxHouse;
    o.apartment = m_settings.checkBoxApartment;
    try {
        return DocumentFolders::customerFolder(m_module->parties().db(), base,
                                               ComboBoxZakaz->currentText(),
                                               ComboBoxObject->currentText(), o);
    } catch (const Error &) {
        return base;
    }
}

void MainWindow::newDocument()
{
    if (!m_module)
        return;
    const Outcome created = m_session.newDocument(collectParams(), QDate::currentDate());
    showOutcome(this, created);
    if (spdDateNumericSmetaWord->isChecked()) {
        EstimateSession::LoadingScope loading(m_session);
        NumericSmetaWord->setText(datePrefix(DateEdit->date()));
    }
    m_koefPanel->refresh();
    TabControl1->setCurrentIndex(0);
    computeTotals();
    m_session.setModified(false);
}

void MainWindow::spdCreateClick()
{
    if (!askToSaveChanges())
        return;
    newDocument();
}

void MainWindow::spdOpenClick()
{
    if (!askToSaveChanges())
        return;
    const QString path = Prompts::instance().openFileName(
        this, QStringLiteral("Открыть"), documentFolder(), EstimateFile::dialogFilter());
    if (path.isEmpty())
        return;
    openFile(path);
}

bool MainWindow::openFile(const QString &path)
{
    if (!m_module)
        return false;
    DocumentParams base = collectParams();
    base.clearForNewDocument(QDate::currentDate());
    const Outcome opened = m_session.open(path, base);
    showOutcome(this, opened, [this](const QString &text) { showStatus(text); });
    if (opened.isFailed())
        return false;
    m_koefPanel->refresh();
    TabControl1->setCurrentIndex(0);
    computeTotals();
    m_session.setModified(false);
    return true;
}

Outcome MainWindow::saveTo(const QString &path)
{
    if (!m_module)
        return Outcome::cancelled();
    // The estimate tab is what a file holds.
    TabControl1->setCurrentIndex(0);
    syncParams();
    const Outcome saved = m_session.saveAs(path);
    showOutcome(this, saved, [this](const QString &text) { showStatus(text); });
    return saved;
}

Outcome MainWindow::spdSaveClick()
{
    if (!m_session.hasFile())
        return spdSaveKakClick();
    return saveTo(m_session.filePath());
}

Outcome MainWindow::spdSaveKakClick()
{
    const QString folder = documentFolder();
    QString error;
    if (QDir::cleanPath(folder) != QDir::cleanPath(m_settings.smetaFolder)
        && !DocumentFolders::ensureFolder(folder, &error))
        showStatus(error);
    const QString proposed
        = QDir(folder).filePath(EstimateFile::proposedFileName(collectParams())
                                + QStringLiteral(".") + EstimateFile::extension());
    const QString path = Prompts::instance().saveFileName(
        this, QStringLiteral("Сохранить как..."), proposed, EstimateFile::dialogFilter());
    if (path.isEmpty())
        return Outcome::cancelled();
    const Outcome saved = saveTo(path);
    if (saved.succeeded())
        LastDoc();
    return saved;
}

} // namespace ruvo
