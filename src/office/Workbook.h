#pragma once

#include "office/CellRef.h"
#include "office/StyleTable.h"
#include "office/Worksheet.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <vector>

namespace ruvo::office {

// A formula the workbook stored without a computed value, and why.
struct FormulaIssue
{
    QString sheet;
    CellRef cell;
    QString formula; // local form
    QString reason;
    // Not recomputed, but the value the file had is kept in its place.
    bool kept = false;
};

struct DefinedName
{
    QString name;
    int localSheet = -1; // sheet index, -1: the whole workbook
    QString formula; // stored form
    QString otherAttributes;
};

// A sheet without cells (chart, dialog), kept to be written back in its place.
struct OtherSheet
{
    QString name;
    QString relId;
    QString state;
    int sheetId = 0;
    int before = 0; // number of worksheets that precede it
};

// How much of a workbook a reader keeps. An import needs the values only:
// an empty cell that merely carries a format costs it nothing, and a file
// with more filled cells than `maxCells` (0: no limit) is refused.
struct ReadOptions
{
    bool valuesOnly = false;
    qint64 maxCells = 0;
};

struct PackageRelationship
{
    QString id;
    QString type;
    QString target;
    QString targetMode;
};

// An xlsx workbook held in memory. Parts it does not model (pictures, drawings,
// comments, themes, printer settings) are kept and written back unchanged.
class Workbook
{
public:
    // A new workbook with one empty sheet "Лист1".
    Workbook();
    ~Workbook();
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    // .xlsx, or .xls (values only); throws Error with a message for the user.
    void load(const QString &path, const ReadOptions &options = {});
    void loadXlsx(const QByteArray &data, const ReadOptions &options = {});
    // The refusal of a file holding more filled cells than a reader may keep.
    static QString tooManyCellsMessage(qint64 maxCells);

    // Recalculates, then writes through a temporary file renamed over `path`.
    QList<FormulaIssue> save(const QString &path);
    QByteArray toXlsx(QList<FormulaIssue> *issues = nullptr);

    // Computes the cached value of every formula; returns those it could not.
    // One it cannot compute keeps the value the file had, unless cells were
    // written since the book was read: then that value may hang on them.
    QList<FormulaIssue> recalculate();
    bool cellsWritten() const { return m_cellsWritten; }
    void markCellsWritten() { m_cellsWritten = true; }

    int sheetCount() const { return int(m_sheets.size()); }
    Worksheet *sheet(int index) const;
    Worksheet *sheet(const QString &name) const;
    int indexOf(const Worksheet *sheet) const;
    Worksheet *addSheet(const QString &name);
    int activeSheetIndex() const { return m_activeSheet; }
    void setActiveSheetIndex(int index);
    Worksheet *activeSheet() const { return sheet(m_activeSheet); }

    StyleTable &styles() { return m_styles; }
    const StyleTable &styles() const { return m_styles; }
    QList<DefinedName> &definedNames() { return m_names; }
    const QList<DefinedName> &definedNames() const { return m_names; }
    bool date1904() const { return m_date1904; }
    void setDate1904(bool on) { m_date1904 = on; }

    // Called by sheets.
    void rowsMoved(Worksheet *sheet, int at, int count);
    void sheetRenamed(const QString &oldName, const QString &newName);

    // Package internals, for the reader and the writer.
    QMap<QString, QByteArray> &parts() { return m_parts; }
    QMap<QString, QString> &contentDefaults() { return m_contentDefaults; }
    QMap<QString, QString> &contentOverrides() { return m_contentOverrides; }
    QList<PackageRelationship> &workbookRelationships() { return m_workbookRels; }
    QList<QPair<QString, QString>> &workbookRawElements() { return m_workbookRaw; }
    QList<OtherSheet> &otherSheets() { return m_otherSheets; }
    QString workbookPath = QStringLiteral("xl/workbook.xml");
    QString workbookRootAttributes;

    // Limits on what a package may unpack to, in bytes.
    static constexpr qint64 MaxPartSize = 256ll * 1024 * 1024;
    static constexpr qint64 MaxPackageSize = 512ll * 1024 * 1024;

private:
    void clear();
    void shiftAnchors(const QString &partPath, int at, int count);

    std::vector<std::unique_ptr<Worksheet>> m_sheets;
    StyleTable m_styles;
    QList<DefinedName> m_names;
    int m_activeSheet = 0;
    bool m_date1904 = false;
    bool m_cellsWritten = false;
    QMap<QString, QByteArray> m_parts;
    QMap<QString, QString> m_contentDefaults;
    QMap<QString, QString> m_contentOverrides;
    QList<PackageRelationship> m_workbookRels;
    QList<QPair<QString, QString>> m_workbookRaw;
    QList<OtherSheet> m_otherSheets;
};

} // namespace ruvo::office
