#pragma once

#include "core/coefficients/Coefficient.h"
#include "core/estimate/BrigadeView.h"
#include "core/estimate/CostBreakdown.h"
#include "core/estimate/EstimateFile.h"
#include "core/estimate/EstimateGrid.h"
#include "core/estimate/EstimateTotals.h"
#include "core/output/ExportExcel.h"
#include "office/Outcome.h"

#include <QDate>
#include <QObject>
#include <functional>
#include <memory>

namespace ruvo {

class Databases;
class DocumentCoefficients;
class RoomSchemes;
class SqliteDatabase;
class UndoJournal;
struct StartupSettings;

// The open document: its parameters, grid, undo journal, coefficient set,
// file and modified state, and the operations on it. Windows show a session
// and forward what the user does; the command line drives the same session,
// so both compute and write the same document.
class EstimateSession : public QObject
{
    Q_OBJECT
public:
    // Without databases the session is a bare grid: no file, no journal, no
    // coefficients (totals from the rows and parameters alone).
    explicit EstimateSession(Databases *databases, QObject *parent = nullptr);
    ~EstimateSession() override;

    Databases *databases() const { return m_databases; }
    // The room schemes of the document, on its working copy of them.
    std::unique_ptr<RoomSchemes> roomSchemes() const;
    EstimateGrid &grid() { return m_grid; }
    const EstimateGrid &grid() const { return m_grid; }
    UndoJournal *journal() const { return m_journal.get(); }
    DocumentCoefficients *coefficients() const { return m_coefficients.get(); }

    // The parameters as the windows last handed them over.
    const DocumentParams &params() const { return m_document.params; }
    // Takes the windows' values as they are, marking nothing: what the
    // program itself puts in. A user's change goes through the setters below.
    void setParams(const DocumentParams &params);

    // --- what the user changes in the header and the parameters. Each writes
    // the value; a real change marks the document modified (never while a
    // document is being loaded) and announces paramsChanged(). They return
    // whether the value changed.
    bool setCustomer(const QString &customer);
    bool setObject(const QString &object);
    bool setContractor(const QString &contractor);
    bool setNameOfWorks(const QString &nameOfWorks);
    bool setDate(const QDate &date);
    DocumentNumber number() const { return m_document.params.documentNumber(); }
    bool setNumber(const DocumentNumber &number);
    // Only an estimate has the other templates: choosing one makes the
    // document an estimate.
    bool setTemplate(DocumentTemplate documentTemplate);
    // The totals follow the kind and the currency at once. Acts take the own
    // template only.
    bool setKind(DocumentKind kind);
    bool setCurrency(int currency);
    // The fields of "Параметры документа" (customer to the closing comment)
    // as the window holds them; the header's own fields of `params` are not
    // taken. The totals are the caller's (they follow some fields only).
    bool editParams(const DocumentParams &params);
    // The user changed the estimate's materials (edited them, added some from
    // a list or the warehouse): the totals again, the document modified.
    void materialsEdited();
    // The user changed the document's coefficient set; `recalculate` when the
    // change moves the totals.
    void coefficientsEdited(bool recalculate);
    // The document with the grid's rows and the totals' texts filled in.
    EstimateDocument document() const;
    const NameValueList &ks2() const { return m_document.ks2; }
    // The KS-2 act's data as its window holds them; saved with the kind "АКТ КС-2".
    void setKs2(const NameValueList &rows) { m_document.ks2 = rows; }
    // The act's data as the user changed them or the registers filled them
    // in: a change of the act (not of the estimate's value or the words,
    // which follow the totals) marks the document modified. Returns whether
    // the act changed.
    bool editKs2(const NameValueList &rows);
    // One value of the KS-2 data; a change marks the document modified.
    void setKs2Value(const QString &key, const QString &value);

    QString filePath() const { return m_document.filePath; }
    bool hasFile() const { return !m_document.filePath.isEmpty(); }
    // "Новый документ", or the file name.
    QString title() const { return EstimateFile::tabTitle(m_document.filePath); }

    bool isModified() const { return m_modified; }
    void setModified(bool modified = true);

    // While a document is put into the windows, their change signals are the
    // program's own and mark nothing.
    bool isLoading() const { return m_loading > 0; }
    class LoadingScope
    {
    public:
        explicit LoadingScope(EstimateSession &session) : m_session(session)
        {
            ++m_session.m_loading;
        }
        ~LoadingScope() { --m_session.m_loading; }
        LoadingScope(const LoadingScope &) = delete;
        LoadingScope &operator=(const LoadingScope &) = delete;

    private:
        EstimateSession &m_session;
    };

    // Offers the next number of the document's customer, object and kind
    // (the parameters as last handed over). Nothing while a document is
    // being loaded, and never over the document's own number: one the user
    // typed, or the one an opened file holds. An empty number is always
    // offered one. A number put in goes with the customer or object the user
    // chose, so it marks nothing by itself. Failed when the numbers cannot
    // be read.
    Outcome proposeNumber();

    // A new document over `base` (parties, currency and signatures kept):
    // one empty row numbered 1, the library's coefficients, the next number
    // for the customer and object, clean.
    Outcome newDocument(const DocumentParams &base, const QDate &today);
    // Opens `path` over `base`; on failure nothing changes. A read step that
    // failed after the file was taken comes back as a warning.
    Outcome open(const QString &path, const DocumentParams &base);
    // Opens `path` as open() does, but its rows stay in the working copy:
    // the totals read them through a cursor and eachFileRow() hands them
    // over one at a time, so that an estimate of a million rows is never
    // held whole. The grid stays empty; such a document is only read (the
    // command line's totals), never saved or exported.
    Outcome openRowsInFile(const QString &path, const DocumentParams &base);
    bool rowsInFile() const { return m_rowsInFile; }
    // Where a file is copied before it replaces the working copy; empty
    // without databases.
    QString workingCopyPath() const;
    // Opens a file EstimateFile::prepare() read (possibly on another thread)
    // as open() does.
    Outcome openPrepared(EstimateFile::PreparedFile prepared, const DocumentParams &base);
    // The rows of a document opened with openRowsInFile(), as the grid would
    // show them: numbered, with the section sums of the last recalculation.
    void eachFileRow(const std::function<void(const EstimateRow &)> &visit) const;

    // Saves to the current file; Failed when the document has none.
    Outcome save();
    // Saves to `path` (".sim" appended when it has no suffix); on success the
    // document's file becomes `path`.
    Outcome saveAs(const QString &path);

    // Writes the document into the working copy as a save does, without
    // copying it out or marking it clean: what the companion manager reads.
    Outcome writeWorkingCopy();

    // The answer to "Сохранить изменения?".
    enum class SaveAnswer { Yes, No, Cancel };
    static QString saveQuestion();
    // Asks about unsaved changes when modified and acts on the answer; true
    // when the caller may go on: the document is clean, or the user dropped
    // the changes. A failed or cancelled save keeps the changes and says no.
    // `saveDocument` saves (asking for a file when needed); it is called for
    // Yes only.
    bool resolveUnsavedChanges(const std::function<SaveAnswer(const QString &)> &ask,
                               const std::function<Outcome()> &saveDocument);

    // The totals of the grid with the document's coefficients and amounts;
    // section sums are written into the grid.
    void recalculate();
    // The estimate's materials after positions of these rates changed their
    // quantity or went away (the caller recalculates). Nothing to do without
    // databases or rates.
    Outcome recountResources(const QList<RateResourceKey> &rates);
    // The materials of a rate carried into the document (no quantities yet).
    // Only the kinds that list materials take them (MaterialLists), the same
    // rule as for a material of a list; so do the recounts above.
    Outcome addLinkedMaterials(const QString &rateKey, const QString &resourceTable);
    // The VAT switch of the header: written into the set's VAT row, the
    // totals recalculated, the document modified. Failed when the set
    // cannot be written; nothing to do without coefficients.
    Outcome setVatSwitch(Coefficient::VatMode mode);
    // How the works sum of the last recalculation becomes the total, step by
    // step, with the document's coefficients and materials.
    Expected<QList<CostBreakdownLine>> costBreakdown() const;
    const TotalsResult &totals() const { return m_totals; }
    const MaterialsTotals &materialsTotals() const { return m_materials; }
    // A value that did not parse in the last recalculation; empty when all did.
    QString totalsWarning() const;
    // Why the coefficients or materials could not be read in the last
    // recalculation (the totals then go without them); empty when they were.
    QString readError() const { return m_readError; }

    // Where the currency word lists are read: the working folder's "Sh" by
    // default; empty for the built-in lists.
    void setWordListFolder(const QString &folder);
    // Why the total is spelled with a built-in list (the currency's file is
    // missing or broken); empty when the file's list is in force.
    QString wordListNote() const { return m_wordListNote; }

    // Where the local estimate reads the resources of its rates; without one,
    // the working folder's rate catalogue.
    void setRateCatalogue(std::shared_ptr<SqliteDatabase> catalogue);
    // Where the export looks the parties up; without it, in the session's
    // own databases. Either may be null; both must outlive the session.
    void setPartyRegistry(SqliteDatabase *people, SqliteDatabase *cash);

    // The document as the export fills it. `brigade` fills the brigade
    // prices by the coefficient rule (the file's brigade coefficients, else
    // the settings' default coefficient). The settings say whether the
    // parties' legal data follow their names; the parties' details come from
    // the registry, or from the file's copies when the registry does not
    // know them.
    Expected<ExportDocument> exportDocument(const StartupSettings &settings,
                                            bool brigade = false) const;
    // Recalculates, builds the sheet of the document into `place` (its
    // document file is the session's) and ends as `ending` says; the result
    // carries the paths and totals, its `outcome()` what to show.
    ExportResult exportAs(const StartupSettings &settings, ExportPlace place,
                          ExportEnding ending = ExportEnding::Keep, bool brigade = false);

    // --- the brigade view ("Для бригады")
    // Rebuilds the brigade grid from the estimate (TabItem2Click): positions
    // without k get `defaultFactor`; "Расценки" reads the brigade prices of
    // the rate catalogue once.
    Outcome rebuildBrigade(BrigadeMode mode, const QString &defaultFactor);
    const QList<BrigadeRow> &brigadeRows() const { return m_brigade; }
    const BrigadeTotals &brigadeTotals() const { return m_brigadeTotals; }
    // "Доход: ..." as the last rebuild or edit left it.
    QString incomeText() const { return m_incomeText; }
    // The user typed into a brigade price or k; k goes with the estimate row.
    Outcome editBrigadeCell(int row, int column, const QString &text);
    // Every priced position gets `factor` (spdKoefClick).
    void applyBrigadeFactor(const QString &factor);
    // The brigade totals again, after the coefficients or materials changed.
    void recalculateBrigade();
    // While the brigade tab is shown its totals are the document's: every
    // recalculation takes them too, and the brigade export takes the grid
    // as the user sees it (typed prices included).
    void setBrigadeShown(bool shown);
    bool brigadeShown() const { return m_brigadeShown; }
    // The brigade grid of the export and of the CLI: rebuilt from the rows
    // with the settings' mode and default k, the grid itself left alone.
    QList<BrigadeRow> brigadeRowsFor(BrigadeMode mode, const QString &defaultFactor,
                                     BrigadeTotals *totals = nullptr) const;

signals:
    void brigadeChanged();
    void modifiedChanged(bool modified);
    // A value of the header or the parameters changed (setters, proposed number).
    void paramsChanged();
    void pathChanged(const QString &path);
    void totalsChanged();
    // The estimate's materials list changed under the views.
    void materialsChanged();
    // A new or opened document replaced the previous one: every view reloads.
    void documentReplaced();
    // The note on the word list in force changed (see wordListNote()).
    void wordListNoteChanged(const QString &note);

private:
    void setFilePath(const QString &path);
    template<typename T>
    bool change(T DocumentParams::*field, const T &value);
    void userChanged();
    Outcome openDocument(const QString &path, const DocumentParams &base, bool rowsInFile);
    void requireRowsInGrid() const;
    BrigadeCatalogue brigadeCatalogue(BrigadeMode mode) const;
    BrigadeTotals brigadeTotalsOf(QList<BrigadeRow> &rows) const;

    Databases *m_databases = nullptr;
    EstimateGrid m_grid;
    std::unique_ptr<UndoJournal> m_journal;
    std::unique_ptr<DocumentCoefficients> m_coefficients;
    EstimateDocument m_document;
    TotalsResult m_totals;
    MaterialsTotals m_materials;
    QList<BrigadeRow> m_brigade;
    BrigadeTotals m_brigadeTotals;
    QString m_incomeText = QStringLiteral("Доход");
    bool m_brigadeShown = false;
    TotalsInput m_lastInput; // what the last recalculation read
    QString m_readError; // the coefficients or materials could not be read
    std::shared_ptr<SqliteDatabase> m_rateCatalogue;
    bool m_ownRegistry = true;
    SqliteDatabase *m_registryPeople = nullptr;
    SqliteDatabase *m_registryCash = nullptr;
    AmountInWords m_words; // the list of the document's currency
    QString m_wordListFolder;
    QString m_wordListNote;
    // The number the program put in last; any other is the document's own.
    QString m_proposedNumber;
    bool m_modified = false;
    bool m_rowsInFile = false;
    int m_loading = 0;
};

} // namespace ruvo
