// The current document in the main window: new, open, save, save as, the
// header fields, the parameters window and the coefficient panels.
#include "ui/app/MainWindow.h"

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
    if (m_koef || !m_module)
        return;
    m_koef
        = std::make_unique<DocumentCoefficients>(m_module->estimate(), m_module->parties());

    // The coefficient panel of the left panel (type and comment collapsed).
    m_koefPanel = new CoefficientPanel(*m_koef, CoefficientPanel::Host::MainPanel, m_koefBox);
    m_koefBox->layout()->addWidget(m_koefPanel);
    connect(m_koefPanel, &CoefficientPanel::changed, this, [this](bool recalc) {
        if (recalc)
            computeTotals();
        EnableSave();
    });
    connect(m_koefPanel, &CoefficientPanel::vatRowRemoved, this, [this] { RadioGroupNDS->hide(); });
    connect(m_koefPanel, &CoefficientPanel::failed, this, &MainWindow::showError);

    // The detail drawer of the totals, over the document area.
    m_costBreakdown = new CostBreakdownDrawer(m_documentArea);
    m_costBreakdown->hide();

    m_paramsDialog = new DocumentParamsDialog(*m_module, *m_koef, this);
    m_paramsDialog->showError = [this](const QString &t) {
        showError(t);
    };
    connect(m_paramsDialog, &DocumentParamsDialog::modified, this, &MainWindow::EnableSave);
    connect(m_paramsDialog, &DocumentParamsDialog::recalcRequested, this, &MainWindow::computeTotals);
    connect(m_paramsDialog, &DocumentParamsDialog::customerChanged, this, [this](const QString &t) {
        m_loading = true;
        ComboBoxZakaz->setEditText(t);
        m_loading = false;
    });
    connect(m_paramsDialog, &DocumentParamsDialog::objectChanged, this, [this](const QString &t) {
        m_loading = true;
        ComboBoxObject->setEditText(t);
        m_loading = false;
    });
    connect(m_paramsDialog, &DocumentParamsDialog::contractorChanged, this, [this](const QString &t) {
        m_loading = true;
        ComboBoxPodryad->setEditText(t);
        m_loading = false;
    });
    connect(m_paramsDialog, &DocumentParamsDialog::nameWorkChanged, this, [this](const QString &t) {
        m_loading = true;
        EditNameWork->setText(t);
        m_loading = false;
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
    connect(m_catalogue, &CataloguePanel::currencyChanged, this, [this] {
        if (!m_loading)
            EnableSave();
    });
}

void MainWindow::refreshPickers()
{
    if (!m_module)
        return;
    try {
        SqliteDatabase &people = m_module->parties().db();
        const bool loading = m_loading;
        m_loading = true;
        auto fill = [](QComboBox *box, const QStringList &names) {
            const QString text = box->currentText();
            box->clear();
            box->addItems(names);
            box->setEditText(text);
        };
        fill(ComboBoxZakaz, PartyRegistration::customerNames(people));
        fill(ComboBoxObject, PartyRegistration::objectNames(people));
        fill(ComboBoxPodryad, PartyRegistration::contractorNames(people));
        m_loading = loading;
    } catch (const Error &e) {
        showStatus(e.message());
    }
}

void MainWindow::headerChanged()
{
    if (m_loading)
        return;
    EnableSave();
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
    m_estimate->setKind(kind);
    if (m_paramsDialog)
        m_paramsDialog->setKind(kind);
    computeTotals();
    if (!m_loading)
        EnableSave();
}

void MainWindow::ComboBoxShablonChange(int index)
{
    // Only an estimate has the other templates.
    if (index > 0 && ComboBox3->currentIndex() != 0) {
        ComboBox3->setCurrentIndex(0);
        ComboBox3Change(0);
    }
    if (!m_loading)
        EnableSave();
}

void MainWindow::computeTotals()
{
    if (m_paramsDialog)
        m_estimate->setAmounts(m_paramsDialog->params(m_doc.params).amounts());
    m_estimate->computeTotals();
    if (m_costBreakdown && m_costBreakdown->isVisible())
        showCostBreakdown();
}

void MainWindow::rbtSummaChange()
{
    if (m_loading || !m_koef)
        return;
    const bool included = rbtVtomChisle->isChecked();
    try {
        m_koef->apply([&](SqliteDatabase &db) { KoefRow::writeVatMode(db, included, true); });
    } catch (const Error &e) {
        showError(e.message());
        return;
    }
    m_koefPanel->refresh();
    computeTotals();
    EnableSave();
}

void MainWindow::spdEditorKoefClick()
{
    if (!m_koef)
        return;
    CoefficientEditorDialog editor(*m_koef, this);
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
        EnableSave();
}

void MainWindow::spdTParametryClick()
{
    if (!m_paramsDialog)
        return;
    m_doc.params = collectParams();
    m_paramsDialog->setParams(m_doc.params);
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

void MainWindow::showParams(const DocumentParams &p)
{
    m_loading = true;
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
    m_estimate->setKind(p.documentKind());
    m_estimate->setCurrency(p.currency);
    m_loading = false;
}

DocumentParams MainWindow::collectParams() const
{
    DocumentParams p = m_paramsDialog ? m_paramsDialog->params(m_doc.params) : m_doc.params;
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
    const TotalsResult &t = m_estimate->totals();
    p.totalText = t.totalText;
    p.worksText = formatFixed(t.worksSum, 2);
    p.materialsText = formatFixed(m_estimate->materialsTotals().total, 2);
    p.amountWords = t.words;
    p.tabIndex = TabControl1->currentIndex();
    p.setHeadings(m_settings.headings);
    return p;
}

QString MainWindow::documentFolder() const
{
    const QString base
        = m_settings.documentsFolder.isEmpty() ? m_paths.sm() : m_settings.documentsFolder;
    if (!m_module)
        return base;
    FolderOptions o;
    o.perCustomer = MCheckBossDir->isChecked();
    o.detailAddress = m_settings.folderByAddress;
    o.region = m_settings.folderByRegion;
    o.area = m_settings.folderByArea;
    o.city = m_settings.folderByCity;
    o.street = m_settings.folderByStreet;
    o.house = m_settings.folderByHouse;
    o.apartment = m_settings.folderByApartment;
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
    m_doc.params = collectParams();
    try {
        EstimateFile::createNew(*m_module, m_estimate->journal(), m_doc, QDate::currentDate());
    } catch (const Error &e) {
        showError(e.message());
    }
    m_estimate->newDocument();
    m_estimate->grid().appendRow(UndoMode::Undoing);
    m_estimate->grid().setCell(0, colNumDoc, QStringLiteral("1"));
    m_estimate->grid().selectCell(0, colNameRabDoc);
    showParams(m_doc.params);
    if (spdDateNumericSmetaWord->isChecked())
        NumericSmetaWord->setText(datePrefix(DateEdit->date()));
    try {
        const int last = DocumentNumbers::lastDocumentNumber(
            m_module->parties().db(), ComboBoxZakaz->currentText(),
            ComboBoxObject->currentText(), DocumentKind(ComboBox3->currentIndex()));
        if (last + 1 > 1)
            NumericSmeta->setText(QString::number(last + 1));
    } catch (const Error &e) {
        showStatus(e.message());
    }
    m_koef->setMirrorToLibrary(true);
    m_koefPanel->refresh();
    m_currentPath.clear();
    m_doc.filePath.clear();
    TabControl1->setTabText(0, EstimateFile::newDocumentTitle());
    TabControl1->setCurrentIndex(0);
    computeTotals();
    setDocumentClean();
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
    const QString folder = documentFolder();
    const QString path = askOpenFile
        ? askOpenFile(folder)
        : QFileDialog::getOpenFileName(this, QStringLiteral("Открыть"), folder,
                                       EstimateFile::dialogFilter());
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
    const OpenResult r = EstimateFile::open(*m_module, m_estimate->journal(), path, base);
    if (!r.opened) {
        showError(r.error);
        return false;
    }
    m_loading = true;
    m_estimate->newDocument();
    m_estimate->grid().setRows(r.smeta.rows);
    m_doc.params = r.params;
    m_doc.rows = r.smeta.rows;
    m_doc.ks2 = r.ks2;
    m_doc.filePath = path;
    m_loading = false;
    showParams(r.params);
    m_koef->setMirrorToLibrary(false);
    m_koefPanel->refresh();
    m_currentPath = path;
    TabControl1->setTabText(0, EstimateFile::tabTitle(path));
    TabControl1->setCurrentIndex(0);
    computeTotals();
    setDocumentClean();
    if (!r.readError.isEmpty())
        showStatus(r.readError);
    return true;
}

bool MainWindow::saveTo(const QString &path)
{
    if (!m_module)
        return false;
    // The estimate tab is what a file holds.
    TabControl1->setCurrentIndex(0);
    m_doc.params = collectParams();
    m_doc.rows = m_estimate->grid().rows();
    const SaveResult r = EstimateFile::save(*m_module, m_doc, path);
    if (!r.saved) {
        showError(r.error);
        return false;
    }
    m_currentPath = path;
    TabControl1->setTabText(0, EstimateFile::tabTitle(path));
    m_koef->setMirrorToLibrary(false);
    setDocumentClean();
    if (!r.warnings.isEmpty())
        showStatus(r.warnings.join(QStringLiteral("; ")));
    return true;
}

bool MainWindow::spdSaveClick()
{
    if (m_currentPath.isEmpty())
        return spdSaveKakClick();
    return saveTo(m_currentPath);
}

bool MainWindow::spdSaveKakClick()
{
    const QString folder = documentFolder();
    QString error;
    if (QDir::cleanPath(folder) != QDir::cleanPath(m_settings.documentsFolder)
        && !DocumentFolders::ensureFolder(folder, &error))
        showStatus(error);
    const QString proposed
        = QDir(folder).filePath(EstimateFile::proposedFileName(collectParams())
                                + QStringLiteral(".") + EstimateFile::extension());
    QString path = askSaveFile
        ? askSaveFile(proposed)
        : QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить как..."), proposed,
                                       EstimateFile::dialogFilter());
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".") + EstimateFile::extension();
    if (!saveTo(path))
        return false;
    LastDoc();
    return true;
}

} // namespace ruvo
