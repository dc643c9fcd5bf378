/*
 * Holds the open estimate: its parameters, the grid of rows, the KS-2 values, the brigade rows and
 * the computed totals, and keeps them consistent as windows edit them. Setters change a field only
 * when it differs, then mark the document modified (except while loading) and emit paramsChanged.
 * Changes that affect sums call recalculate first, which reads coefficients and materials from the
 * estimate database and walks either the grid or the file's rows. newDocument and openPrepared
 * replace everything inside a LoadingScope, then recalculate and emit documentReplaced. Save,
 * working-copy and export paths first call requireRowsInGrid, because a document opened with its
 * rows left in the file has an empty grid.
 */
#include "core/app/EstimateSession.h"

#include "core/estimate/ResourceRecount.h"

#include "core/app/AppSettings.h"
#include "core/catalogue/CatalogueEditing.h"
#include "core/catalogue/MaterialLists.h"
#include "core/coefficients/CoefficientSet.h"
#include "core/coefficients/DocumentCoefficients.h"
#include "core/common/NumberText.h"
#include "core/data/Databases.h"
#include "core/estimate/MaterialLine.h"
#include "core/estimate/UndoJournal.h"
#include "core/output/ExportDocumentBuilder.h"
#include "core/output/Ks2ActData.h"
#include "core/output/Ks2SheetLayout.h"
#include "core/parties/DocumentNumbers.h"
#include "core/rooms/RoomSchemes.h"
#include "core/settings/IniFile.h"

#include <QDebug>
#include <QFileInfo>

namespace ruvo {

EstimateSession::EstimateSession(Databases *databases, QObject *parent)
    : QObject(parent), m_databases(databases)
{
    // Without Databases the journal, coefficients and word folder stay unset; later methods test
    // m_databases or m_coefficients before using them.
    if (m_databases) {
        m_journal = std::make_unique<UndoJournal>(m_databases->undoJournal());
        m_grid.setJournal(m_journal.get());
        m_coefficients = std::make_unique<DocumentCoefficients>(m_databases->estimate(),
                                                                m_databases->parties());
        m_wordListFolder = m_databases->paths().sh();
    }
}

EstimateSession::~EstimateSession()
{
    // The grid is told to drop its journal pointer before the journal owned by the session is
    // released.
    m_grid.setJournal(nullptr);
}

std::unique_ptr<RoomSchemes> EstimateSession::roomSchemes() const
{
    return std::make_unique<RoomSchemes>(m_databases->roomSchemes());
}

void EstimateSession::setParams(const DocumentParams &params)
{
    m_document.params = params;
}

// paramsChanged is emitted even while loading; only the modified flag is held back.
void EstimateSession::userChanged()
{
    if (!isLoading())
        setModified(true);
    emit paramsChanged();
}

// Works on any DocumentParams field through a pointer to member; setting the value it already
// holds returns false and emits nothing, so calling setCustomer("A") twice signals only once.
template<typename T>
bool EstimateSession::change(T DocumentParams::*field, const T &value)
{
    if (m_document.params.*field == value)
        return false;
    m_document.params.*field = value;
    userChanged();
    return true;
}

bool EstimateSession::setCustomer(const QString &customer)
{
    return change(&DocumentParams::customer, customer);
}

bool EstimateSession::setObject(const QString &object)
{
    return change(&DocumentParams::object, object);
}

bool EstimateSession::setContractor(const QString &contractor)
{
    return change(&DocumentParams::contractor, contractor);
}

bool EstimateSession::setNameOfWorks(const QString &nameOfWorks)
{
    return change(&DocumentParams::nameOfWorks, nameOfWorks);
}

bool EstimateSession::setDate(const QDate &date)
{
    return change(&DocumentParams::date, date);
}

bool EstimateSession::setNumber(const DocumentNumber &number)
{
    // The comparison goes through documentNumber(), so a change in either the prefix or the number
    // part counts.
    if (m_document.params.documentNumber() == number)
        return false;
    m_document.params.setDocumentNumber(number);
    userChanged();
    return true;
}

bool EstimateSession::setTemplate(DocumentTemplate documentTemplate)
{
    DocumentParams &p = m_document.params;
    // A template other than Own fits only an estimate: choosing Local while the kind is Ks2Act
    // switches the kind to Estimate and returns true, even if Local was already set.
    const bool toEstimate
        = documentTemplate != DocumentTemplate::Own && p.kind != DocumentKind::Estimate;
    if (p.templateKind == documentTemplate && !toEstimate)
        return false;
    p.templateKind = documentTemplate;
    if (toEstimate) {
        p.kind = DocumentKind::Estimate;
        // Totals depend on the kind, so they are recomputed once the kind is forced.
        recalculate();
    }
    userChanged();
    return true;
}

bool EstimateSession::setKind(DocumentKind kind)
{
    DocumentParams &p = m_document.params;
    const bool ownOnly = kind != DocumentKind::Estimate;
    // A non-estimate kind forces the template back to Own, and that reset alone counts as a change
    // even when the kind is the same.
    const bool changed = p.kind != kind || (ownOnly && p.templateKind != DocumentTemplate::Own);
    p.kind = kind;
    if (ownOnly)
        p.templateKind = DocumentTemplate::Own;
    // Recalculation runs even when nothing changed, so calling setKind also refreshes the totals.
    recalculate();
    if (changed)
        userChanged();
    return changed;
}

bool EstimateSession::setCurrency(int currency)
{
    if (m_document.params.currency == currency)
        return false;
    m_document.params.currency = currency;
    recalculate();
    userChanged();
    return true;
}

bool EstimateSession::editParams(const DocumentParams &params)
{
    const DocumentParams &now = m_document.params;
    // The window's params overwrite the rest, but these fields are copied back from the current
    // document first, so differences in them never count as an edit.
    DocumentParams next = params;
    // The header's fields and the export's are not the window's.
    next.date = now.date;
    next.kind = now.kind;
    next.templateKind = now.templateKind;
    next.numberPrefix = now.numberPrefix;
    next.number = now.number;
    next.totalText = now.totalText;
    next.worksText = now.worksText;
    next.materialsText = now.materialsText;
    next.documentTitle = now.documentTitle;
    next.documentSubtitle = now.documentSubtitle;
    next.customerLegalData = now.customerLegalData;
    next.contractorLegalData = now.contractorLegalData;
    next.tabIndex = now.tabIndex;
    next.contractorHeading = now.contractorHeading;
    next.amountWords = now.amountWords;
    if (next == now)
        return false;
    m_document.params = next;
    userChanged();
    return true;
}

void EstimateSession::materialsEdited()
{
    // Material totals feed the document totals, so they are recomputed before the document is
    // marked modified.
    recalculate();
    if (!isLoading())
        setModified(true);
}

void EstimateSession::coefficientsEdited(bool recalculateTotals)
{
    if (recalculateTotals)
        recalculate();
    if (!isLoading())
        setModified(true);
}

bool EstimateSession::editKs2(const NameValueList &rows)
{
    // The estimate's value and the words follow the totals: no change of the act.
    const bool changed
        = !Ks2ActData::fromRows(rows).sameActAs(Ks2ActData::fromRows(m_document.ks2));
    m_document.ks2 = rows;
    if (changed && !isLoading())
        setModified(true);
    return changed;
}

EstimateDocument EstimateSession::document() const
{
    // Throws when the rows were left in the file, because the grid is empty then.
    requireRowsInGrid();
    EstimateDocument doc = m_document;
    doc.rows = m_grid.rows();
    // Brigade prices are joined only when the brigade list matches the grid row for row; otherwise
    // the snapshot keeps the brigade rows m_document already held.
    if (m_brigade.size() == doc.rows.size())
        doc.brigadeRows = BrigadeView::pricedRows(doc.rows, m_brigade);
    doc.params.totalText = m_totals.totalText;
    // Rows 6 to 8 hold the totals as the window shows them.
    doc.params.worksText = format2n(m_totals.worksSum);
    doc.params.materialsText = format2n(m_materials.total);
    doc.params.amountWords = m_totals.words;
    return doc;
}

void EstimateSession::setModified(bool modified)
{
    // The signal fires only when the flag actually flips.
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

void EstimateSession::setFilePath(const QString &path)
{
    const bool changed = m_document.filePath != path;
    m_document.filePath = path;
    if (changed)
        emit pathChanged(path);
}

// Failures are collected rather than returned at once, so a new document is always put in place
// and only the joined messages report what went wrong.
Outcome EstimateSession::newDocument(const DocumentParams &base, const QDate &today)
{
    EstimateDocument doc;
    doc.params = base;
    QStringList problems;
    if (m_databases) {
        try {
            EstimateFile::createNew(*m_databases, m_journal.get(), doc, today);
        } catch (const Error &e) {
            problems << e.message();
        }
    } else {
        doc.params.clearForNewDocument(today);
    }
    {
        LoadingScope loading(*this);
        m_grid.clear();
        m_brigade.clear();
        m_incomeText = QStringLiteral("Доход");
        if (m_journal) {
            try {
                m_journal->reset();
            } catch (const Error &e) {
                problems << e.message();
            }
        }
        // The new document starts with one row numbered "1", with the cursor in the name cell.
        m_grid.appendRow(UndoMode::Undoing);
        m_grid.setCell(0, colNumDoc, QStringLiteral("1"));
        m_grid.selectCell(0, colNameRabDoc);
    }
    if (m_databases) {
        // The next number of the customer and object, when they have one.
        try {
            const int next = DocumentNumbers::nextDocumentNumber(
                m_databases->parties().db(), doc.params.customer, doc.params.object,
                doc.params.kind);
            // Only a number above 1 replaces the base one, so the first document of a customer and
            // object keeps its base number.
            if (next > 1)
                doc.params.number = QString::number(next);
        } catch (const Error &e) {
            problems << e.message();
        }
        // A new document mirrors coefficient changes to the library; opening or saving a file
        // turns this off.
        m_coefficients->setMirrorToLibrary(true);
    }
    // Remembered so proposeNumber can tell a number it proposed from one the user typed.
    m_proposedNumber = doc.params.number.trimmed();
    m_document = doc;
    m_rowsInFile = false;
    setFilePath(QString());
    recalculate();
    setModified(false);
    emit documentReplaced();
    if (!problems.isEmpty())
        return Outcome::failed(problems.join(QStringLiteral("\n")));
    return Outcome::ok();
}

Outcome EstimateSession::proposeNumber()
{
    // Loading and sessions without databases leave the number alone.
    if (isLoading() || !m_databases)
        return Outcome::ok();
    DocumentParams &p = m_document.params;
    const QString current = p.number.trimmed();
    // A number the user typed is kept: if "5" was proposed and the field now reads "12", nothing
    // changes.
    if (!current.isEmpty() && current != m_proposedNumber)
        return Outcome::ok();
    int next = 0;
    try {
        next = DocumentNumbers::nextDocumentNumber(m_databases->parties().db(), p.customer,
                                                   p.object, p.kind);
    } catch (const Error &e) {
        return Outcome::failed(e.message(), e.details());
    }
    if (next <= 0)
        return Outcome::ok();
    m_proposedNumber = QString::number(next);
    // The new number is signalled but not marked as a user change, so proposing alone does not
    // make the document modified.
    if (p.number != m_proposedNumber) {
        p.number = m_proposedNumber;
        emit paramsChanged();
    }
    return Outcome::ok();
}

Outcome EstimateSession::open(const QString &path, const DocumentParams &base)
{
    return openDocument(path, base, false);
}

Outcome EstimateSession::openRowsInFile(const QString &path, const DocumentParams &base)
{
    return openDocument(path, base, true);
}

QString EstimateSession::workingCopyPath() const
{
    return m_databases ? m_databases->paths().estimateDb() : QString();
}

Outcome EstimateSession::openDocument(const QString &path, const DocumentParams &base,
                                      bool rowsInFile)
{
    if (!m_databases)
        return Outcome::failed(
            QStringLiteral("Не удалось открыть файл %1: нет рабочей папки").arg(path));
    // The file is first prepared into the working copy; a preparation failure is returned before
    // anything in the session changes.
    Expected<EstimateFile::PreparedFile> prepared = EstimateFile::prepare(
        workingCopyPath(), path,
        rowsInFile ? EstimateFile::RowReading::LeaveInFile : EstimateFile::RowReading::Read);
    if (!prepared)
        return prepared.outcome();
    return openPrepared(std::move(prepared.value()), base);
}

Outcome EstimateSession::openPrepared(EstimateFile::PreparedFile prepared,
                                      const DocumentParams &base)
{
    const QString path = prepared.path;
    if (!m_databases)
        return Outcome::failed(
            QStringLiteral("Не удалось открыть файл %1: нет рабочей папки").arg(path));
    // The reading mode is taken before `prepared` is moved into the open call.
    const bool rowsInFile = prepared.reading == EstimateFile::RowReading::LeaveInFile;
    Expected<OpenedFile> opened
        = EstimateFile::open(*m_databases, m_journal.get(), std::move(prepared), base);
    // If opening fails, the current document, grid and modified flag stay as they were.
    if (!opened)
        return opened.outcome();
    // Set before recalculate, so the totals walk the file's rows rather than the empty grid.
    m_rowsInFile = rowsInFile;
    {
        LoadingScope loading(*this);
        m_grid.clear();
        m_brigade.clear();
        m_incomeText = QStringLiteral("Доход");
        m_grid.setRows(std::move(opened->rows));
        // Resetting the document also empties its file path, so setFilePath below sees a change
        // and emits pathChanged.
        m_document = EstimateDocument();
        m_document.params = opened->params;
        m_document.ks2 = opened->ks2;
    }
    m_proposedNumber.clear();
    m_coefficients->setMirrorToLibrary(false);
    setFilePath(path);
    recalculate();
    setModified(false);
    emit documentReplaced();
    // The read warning is reported only after the document is fully in place.
    if (!opened->readWarning.isEmpty())
        return Outcome::warning(opened->readWarning);
    return Outcome::ok();
}

Outcome EstimateSession::save()
{
    if (!hasFile())
        return Outcome::failed(QStringLiteral("Документ ещё не сохранялся: выберите файл"));
    return saveAs(filePath());
}

Outcome EstimateSession::saveAs(const QString &path)
{
    requireRowsInGrid();
    if (!m_databases)
        return Outcome::failed(
            QStringLiteral("Не удалось сохранить файл %1: нет рабочей папки").arg(path));
    QString target = path;
    // An extension is added only when the name has none: "smeta" gets one, while "smeta.v2" is
    // saved as written.
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".") + EstimateFile::extension();
    EstimateDocument doc = document();
    const Outcome saved = EstimateFile::save(*m_databases, doc, target);
    // On failure the path, mirroring and modified flag stay as they were.
    if (saved.isFailed())
        return saved;
    // The params are taken back from the saved copy, which carries the totals texts filled in by
    // document().
    m_document.params = doc.params;
    setFilePath(target);
    m_coefficients->setMirrorToLibrary(false);
    setModified(false);
    return saved;
}

Outcome EstimateSession::writeWorkingCopy()
{
    requireRowsInGrid();
    if (!m_databases)
        return Outcome::failed(QStringLiteral("Нет рабочей папки"));
    QStringList warnings;
    try {
        // Warnings from the write are joined with "; " into a warning outcome, while an Error
        // becomes a failure.
        EstimateFile::writeDocument(*m_databases, document(), &warnings);
    } catch (const Error &e) {
        return Outcome::failed(e.message(), e.details());
    }
    if (!warnings.isEmpty())
        return Outcome::warning(warnings.join(QStringLiteral("; ")));
    return Outcome::ok();
}

QString EstimateSession::saveQuestion()
{
    return QStringLiteral("Сохранить изменения?");
}

bool EstimateSession::resolveUnsavedChanges(const std::function<SaveAnswer(const QString &)> &ask,
                                            const std::function<Outcome()> &saveDocument)
{
    // An unmodified document needs no question, so the caller may go on.
    if (!m_modified)
        return true;
    switch (ask(saveQuestion())) {
    case SaveAnswer::Yes: {
        // Go on only when the save left the document clean: a failed or
        // cancelled save must not lose the user's changes.
        const Outcome saved = saveDocument ? saveDocument() : Outcome::cancelled();
        // Success is not enough: the document must also have come out unmodified, so a save that
        // failed or was cancelled stops the caller.
        return saved.succeeded() && !m_modified;
    }
    case SaveAnswer::No:
        return true;
    case SaveAnswer::Cancel:
        break;
    }
    return false;
}

Outcome EstimateSession::recountResources(const QList<RateResourceKey> &rates)
{
    // Nothing is recounted without databases or rates, for a document whose rows stay in the file,
    // or for a kind that takes no materials.
    if (!m_databases || rates.isEmpty() || m_rowsInFile
        || !MaterialLists::kindTakesMaterials(m_document.params.kind))
        return Outcome::ok();
    try {
        // A catalogue set through setRateCatalogue takes precedence over the work folder's own
        // catalogue.
        SqliteDatabase &price = m_rateCatalogue ? *m_rateCatalogue : m_databases->catalogue().db();
        IniFile ini(m_databases->paths().iniFile());
        // The whole-packs choice is read from the ini file on each recount, so a changed setting
        // applies at once.
        const bool wholePacks = settings::wholePacks.read(ini);
        ResourceRecount::recount(price, m_databases->estimate().db(), m_grid, rates, wholePacks);
    } catch (const Error &e) {
        return Outcome::fromError(e);
    }
    emit materialsChanged();
    return Outcome::ok();
}

Outcome EstimateSession::addLinkedMaterials(const QString &rateKey, const QString &resourceTable)
{
    if (!m_databases || rateKey.isEmpty()
        || !MaterialLists::kindTakesMaterials(m_document.params.kind))
        return Outcome::ok();
    try {
        SqliteDatabase &price = m_rateCatalogue ? *m_rateCatalogue : m_databases->catalogue().db();
        // materialsChanged is emitted only when at least one material was added.
        if (CatalogueEditing::addLinkedMaterials(price, resourceTable, rateKey,
                                                 m_databases->estimate().db())
            > 0)
            emit materialsChanged();
    } catch (const Error &e) {
        return Outcome::fromError(e);
    }
    return Outcome::ok();
}

Outcome EstimateSession::setVatSwitch(Coefficient::VatMode mode)
{
    if (!m_coefficients)
        return Outcome::ok();
    try {
        // The VAT switch is written through the coefficients object; recalculation runs only after
        // the write succeeds.
        m_coefficients->apply(
            [mode](SqliteDatabase &db) { CoefficientSet::writeVatSwitch(db, mode, true); });
    } catch (const Error &e) {
        return Outcome::fromError(e);
    }
    recalculate();
    if (!isLoading())
        setModified(true);
    return Outcome::ok();
}

Expected<QList<CostBreakdownLine>> EstimateSession::costBreakdown() const
{
    // Without databases the breakdown is an empty list, not a failure.
    if (!m_databases)
        return QList<CostBreakdownLine>();
    try {
        SqliteDatabase &db = m_databases->estimate().db();
        const DocumentParams &p = m_document.params;
        // Uses the works sum from the last recalculation, together with coefficients and materials
        // read fresh from the database.
        return ruvo::costBreakdown(m_totals.worksSum, CoefficientSet::readAll(db), p.amounts(),
                                   p.kind, MaterialLine::readAll(db));
    } catch (const Error &e) {
        return Outcome::fromError(e);
    }
}

void EstimateSession::recalculate()
{
    const DocumentParams &p = m_document.params;
    TotalsInput in;
    in.kind = p.kind;
    in.amounts = p.amounts();
    in.currency = AmountInWords::currencyAt(p.currency);
    if (!m_wordListFolder.isEmpty()) {
        // The currency's word file is loaded for each recalculation; wordListNoteChanged fires
        // only when its note differs from the last one.
        const QString note = m_words.useCurrencyFile(in.currency, m_wordListFolder);
        in.inWord = &m_words;
        if (note != m_wordListNote) {
            m_wordListNote = note;
            emit wordListNoteChanged(note);
        }
    }
    // Only the last read failure of this run is kept; if the materials read fails, m_materials
    // keeps its previous value.
    m_readError.clear();
    if (m_databases) {
        try {
            SqliteDatabase &db = m_databases->estimate().db();
            in.koef = CoefficientSet::readAll(db);
            m_materials
                = EstimateTotals::computeMaterialsTotals(MaterialLine::readAll(db), in.koef);
        } catch (const Error &e) {
            m_readError = e.message();
        }
    }
    in.materials = m_materials.total;
    // With rows left in the file the totals come from the file; the section sums are not written
    // into the empty grid but added by eachFileRow.
    if (m_rowsInFile) {
        TotalsCursor cursor;
        try {
            EstimateFile::eachRow(m_databases->estimate().db(),
                                  [&cursor](const EstimateRow &row) { cursor.addRow(row); });
        } catch (const Error &e) {
            m_readError = e.message();
        }
        m_totals = cursor.finish(in);
    } else {
        TotalsCursor cursor;
        // The totals read names, rate numbers and sums only.
        m_grid.eachRow([&cursor](const EstimateRow &row) { cursor.addRow(row); },
                       1u << colNameRabDoc | 1u << colNumRasDoc | 1u << colSumDoc);
        m_totals = cursor.finish(in);
        m_grid.applySectionSums(m_totals.sectionSums);
    }
    // Kept so brigade totals can later be computed against the same input.
    m_lastInput = in;
    // Brigade totals are refreshed here only while the brigade is shown and matches the grid row
    // for row.
    if (m_brigadeShown && m_brigade.size() == m_grid.rowCount())
        m_brigadeTotals = brigadeTotalsOf(m_brigade);
    emit totalsChanged();
}

BrigadeCatalogue EstimateSession::brigadeCatalogue(BrigadeMode mode) const
{
    // Only catalogue mode reads brigade prices; any other mode, or no databases, gives an empty
    // catalogue.
    if (mode != BrigadeMode::Catalogue || !m_databases)
        return {};
    return BrigadeCatalogue::read(m_rateCatalogue ? *m_rateCatalogue
                                                  : m_databases->catalogue().db());
}

BrigadeTotals EstimateSession::brigadeTotalsOf(QList<BrigadeRow> &rows) const
{
    return BrigadeView::computeTotals(rows, m_lastInput, m_totals.worksSum);
}

// Builds brigade rows without touching m_brigade or the grid; export uses it when the shown
// brigade does not fit the rows.
QList<BrigadeRow> EstimateSession::brigadeRowsFor(BrigadeMode mode, const QString &defaultFactor,
                                                  BrigadeTotals *totals) const
{
    const BrigadeCatalogue catalogue = brigadeCatalogue(mode);
    QList<BrigadeRow> out
        = BrigadeView::build(m_grid.rows(), mode, defaultFactor, &catalogue, nullptr);
    const BrigadeTotals t = brigadeTotalsOf(out);
    if (totals)
        *totals = t;
    return out;
}

Outcome EstimateSession::rebuildBrigade(BrigadeMode mode, const QString &defaultFactor)
{
    requireRowsInGrid();
    // The income is taken against the estimate as it is now.
    recalculate();
    BrigadeCatalogue catalogue;
    try {
        catalogue = brigadeCatalogue(mode);
    } catch (const Error &e) {
        return Outcome::fromError(e);
    }
    QList<qsizetype> changed;
    m_brigade = BrigadeView::build(m_grid.rows(), mode, defaultFactor, &catalogue, &changed);
    // Only the rows that build reports as changed get their factor written back into the grid.
    for (qsizetype i : std::as_const(changed))
        m_grid.setBrigadeFactor(int(i), m_brigade.at(i).factor());
    m_brigadeTotals = brigadeTotalsOf(m_brigade);
    m_incomeText = BrigadeView::incomeText(m_brigadeTotals, false);
    emit brigadeChanged();
    return Outcome::ok();
}

Outcome EstimateSession::editBrigadeCell(int row, int column, const QString &text)
{
    // The row must exist in both the brigade list and the grid, since the factor is written to
    // both.
    if (row < 0 || row >= m_brigade.size() || row >= m_grid.rowCount())
        return Outcome::failed(QStringLiteral("Нет такой строки"));
    const Outcome done = BrigadeView::finishEdit(m_brigade[row], column, text);
    if (done.isFailed())
        return done;
    m_grid.setBrigadeFactor(row, m_brigade.at(row).factor());
    m_brigadeTotals = brigadeTotalsOf(m_brigade);
    m_incomeText = BrigadeView::incomeText(m_brigadeTotals, true);
    setModified(true);
    emit brigadeChanged();
    return done;
}

void EstimateSession::applyBrigadeFactor(const QString &factor)
{
    BrigadeView::applyFactor(m_brigade, factor);
    // Only priced rows carry their factor into the grid; the loop also stops at the shorter of the
    // two lists.
    for (qsizetype i = 0; i < m_brigade.size() && i < m_grid.rowCount(); ++i) {
        if (m_brigade.at(i).isPriced())
            m_grid.setBrigadeFactor(int(i), m_brigade.at(i).factor());
    }
    m_brigadeTotals = brigadeTotalsOf(m_brigade);
    m_incomeText = BrigadeView::incomeText(m_brigadeTotals, true);
    setModified(true);
    emit brigadeChanged();
}

void EstimateSession::setBrigadeShown(bool shown)
{
    if (m_brigadeShown == shown)
        return;
    // Only the flag changes and totalsChanged fires; brigade totals are recomputed by the next
    // recalculate.
    m_brigadeShown = shown;
    emit totalsChanged();
}

void EstimateSession::recalculateBrigade()
{
    m_brigadeTotals = brigadeTotalsOf(m_brigade);
    emit brigadeChanged();
}

void EstimateSession::eachFileRow(const std::function<void(const EstimateRow &)> &visit) const
{
    // Calling this for a document whose rows are in the grid is a programming error.
    if (!m_rowsInFile || !m_databases)
        throw Error(ErrorCode::Programming,
                    QStringLiteral("Строки документа не оставлены в файле"));
    const QList<SectionSum> &sums = m_totals.sectionSums;
    qsizetype next = 0;
    int index = 0;
    EstimateFile::eachRow(m_databases->estimate().db(), [&](const EstimateRow &fileRow) {
        EstimateRow row = fileRow;
        // File rows are numbered 1, 2, 3 in reading order, whatever number they stored.
        row.cell(colNumDoc) = QString::number(index + 1);
        // Sums come in row order; of two on one row the grid keeps the last.
        for (; next < sums.size() && sums.at(next).row <= index; ++next) {
            // With sums for rows 2 and 5, row 2 gets the first and row 5 the second; two sums on
            // one row both apply in order, so the later one remains.
            if (sums.at(next).row == index)
                row.cell(colSumDoc) = sums.at(next).text;
        }
        ++index;
        visit(row);
    });
}

void EstimateSession::requireRowsInGrid() const
{
    // Writing or exporting the empty grid would lose every row of the file.
    if (m_rowsInFile)
        throw Error(ErrorCode::Programming,
                    QStringLiteral("Документ открыт только для чтения итогов"));
}

QString EstimateSession::totalsWarning() const
{
    // A database read error comes before the totals warning, and that before the materials
    // warning.
    if (!m_readError.isEmpty())
        return m_readError;
    return !m_totals.warning.isEmpty() ? m_totals.warning : m_materials.warning;
}

void EstimateSession::setWordListFolder(const QString &folder)
{
    // An empty folder turns word lists off and clears the note; a new folder takes effect at the
    // next recalculate.
    m_wordListFolder = folder;
    if (folder.isEmpty() && !m_wordListNote.isEmpty()) {
        m_wordListNote.clear();
        emit wordListNoteChanged(m_wordListNote);
    }
}

void EstimateSession::setRateCatalogue(std::shared_ptr<SqliteDatabase> catalogue)
{
    // Passing an empty pointer returns to the work folder's own catalogue.
    m_rateCatalogue = std::move(catalogue);
}

void EstimateSession::setPartyRegistry(SqliteDatabase *people, SqliteDatabase *cash)
{
    // From here on, export uses the given connections instead of the registry in the work folder.
    m_ownRegistry = false;
    m_registryPeople = people;
    m_registryCash = cash;
}

Expected<ExportDocument> EstimateSession::exportDocument(const StartupSettings &settings,
                                                         bool brigade) const
{
    if (!m_databases)
        return Outcome::failed(QStringLiteral("Документ не связан с рабочей папкой"));
    try {
        const EstimateDocument doc = document();
        DocumentParams params = doc.params;
        // "Добавлять к имени ... в смете" are the user's choices, not the file's.
        params.customerLegalData = settings.customerLegal.legalData;
        params.contractorLegalData = settings.contractorLegal.legalData;
        // A cash book that cannot be opened stops no estimate: the party
        // copies the document carries stand in for its requisites.
        SqliteDatabase *cash = m_registryCash;
        if (m_ownRegistry) {
            try {
                cash = &m_databases->cashBook().db();
            } catch (const Error &e) {
                qWarning().noquote() << "export without the cash book's requisites:" << e.message();
            }
        }
        const PartyRegistry registry {
            m_ownRegistry ? &m_databases->parties().db() : m_registryPeople, cash};
        ExportDocument d = exportDocumentFrom(params, doc.rows, m_databases->estimate().db(),
                                              settings.headings, registry);
        if (!m_wordListFolder.isEmpty())
            d.wordList = m_words.wordList();
        if (d.kind == DocumentKind::Ks2Act)
            d.ks2 = ks2ActData(doc.ks2, m_databases->estimate().db(), registry);
        if (brigade) {
            d.brigade = true;
            // The shown brigade is used only when it matches the exported rows one to one;
            // otherwise fresh rows are built from the settings.
            const bool shown = m_brigadeShown && m_brigade.size() == d.rows.size();
            d.brigadeRows = BrigadeView::pricedRows(
                d.rows,
                shown ? m_brigade
                      : brigadeRowsFor(settings.brigadeByFactor ? BrigadeMode::Factor
                                                                : BrigadeMode::Catalogue,
                                       settings.brigadeFactor));
        }
        // The local estimate lists the resources of each rate.
        if (d.templateKind == DocumentTemplate::Local) {
            // When no catalogue was set, the work folder's connection is wrapped in a shared_ptr
            // with a no-op deleter, so the Databases stays its only owner.
            std::shared_ptr<SqliteDatabase> rates = m_rateCatalogue;
            if (!rates)
                rates = std::shared_ptr<SqliteDatabase>(&m_databases->catalogue().db(),
                                                        [](SqliteDatabase *) {});
            d.resources = resourcesFrom(rates);
        }
        return d;
    } catch (const Error &e) {
        return Outcome::fromError(e);
    }
}

ExportResult EstimateSession::exportAs(const StartupSettings &settings, ExportPlace place,
                                       ExportEnding ending, bool brigade)
{
    // Totals are refreshed first so the export carries current sums.
    recalculate();
    const Expected<ExportDocument> doc = exportDocument(settings, brigade);
    if (!doc) {
        ExportResult failed;
        failed.status = ExportResult::Status::Failed;
        failed.message = doc.outcome().message();
        failed.details = doc.outcome().details();
        return failed;
    }
    // The export is told the document's file path.
    place.documentFile = filePath();
    return ExportExcel::run(*doc, place, ending);
}

void EstimateSession::setKs2Value(const QString &key, const QString &value)
{
    // The first entry with the key is updated, and a new key is appended; only a real change
    // reaches setModified, whether or not the session is loading.
    for (auto &[name, stored] : m_document.ks2) {
        if (name == key) {
            if (stored == value)
                return;
            stored = value;
            setModified();
            return;
        }
    }
    m_document.ks2.append({key, value});
    setModified();
}

} // namespace ruvo
