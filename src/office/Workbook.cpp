/*
 * Loads a workbook from an xlsx package or an old binary workbook, holds it as a list of sheets
 * plus the package parts it does not model, and writes it back after recalculating every formula.
 * Each load starts from a cleared book. If a reader throws, the book is left with one empty sheet
 * rather than half read. Sheets call back into rowsMoved and sheetRenamed. These rewrite the
 * formulas on every sheet, the defined names and the row anchors kept in drawing, VML and comment
 * parts, so that references keep pointing at the same cells.
 */
#include "office/Workbook.h"

#include "office/Error.h"
#include "office/FileWrite.h"
#include "office/FormulaEvaluator.h"
#include "office/FormulaRewriter.h"
#include "office/XlsReader.h"
#include "office/XlsxReader.h"
#include "office/XlsxWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

namespace ruvo::office {

// clear puts every package field in its reset state; the one sheet a new book has is added after
// it.
Workbook::Workbook()
{
    clear();
    addSheet(QStringLiteral("Лист1"));
}

Workbook::~Workbook() = default;

// Leaves a book with no sheets at all; callers that need a usable book add a sheet right after.
void Workbook::clear()
{
    m_sheets.clear();
    m_styles = StyleTable();
    m_names.clear();
    m_activeSheet = 0;
    m_date1904 = false;
    m_cellsWritten = false;
    m_parts.clear();
    m_contentDefaults.clear();
    m_contentOverrides.clear();
    m_workbookRels.clear();
    m_workbookRaw.clear();
    m_otherSheets.clear();
    workbookPath = QStringLiteral("xl/workbook.xml");
    workbookRootAttributes.clear();
}

void Workbook::load(const QString &path, const ReadOptions &options)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(ErrorCode::Document,
                    QStringLiteral("Не удалось открыть файл «%1»: %2.")
                        .arg(QFileInfo(path).fileName(), file.errorString()));
    // The size is checked before any content is read, so a file over MaxPackageSize is never
    // loaded into memory.
    if (file.size() > MaxPackageSize)
        throw Error(ErrorCode::Document,
                    QStringLiteral("Файл «%1» слишком велик.").arg(QFileInfo(path).fileName()));
    // Eight bytes are peeked, not read, so readAll below still gets the whole file. The
    // compound-file signature sends a file to XlsReader whatever its extension. A file named .xls
    // that is not a zip package goes there too, and any other file takes the xlsx path.
    const QByteArray head = file.peek(8);
    // Old workbooks, and what other programs save under their name (web pages,
    // older formats without a container), go to the reader of old workbooks.
    if (head.startsWith("\xD0\xCF\x11\xE0")
        || (!head.startsWith("PK") && path.endsWith(u".xls", Qt::CaseInsensitive))) {
        // An encrypted package also starts with the compound-file signature, so it is stopped here
        // with the password message before XlsReader sees it.
        if (XlsxReader::isEncrypted(file.readAll()))
            throw Error(ErrorCode::Document,
                        QStringLiteral("Файл «%1» не читается. %2")
                            .arg(QFileInfo(path).fileName(), XlsxReader::passwordMessage()));
        // XlsReader::load is given the path, not this open file.
        file.close();
        clear();
        // Whatever XlsReader throws, the guard leaves an empty book with one sheet.
        auto emptyBook = qScopeGuard([this] {
            clear();
            addSheet(QStringLiteral("Лист1"));
        });
        XlsReader::load(path, *this, options);
        emptyBook.dismiss();
        // A reader fills cells through Worksheet::cellAt, which marks the book written. A book
        // just read is reset to unwritten so that recalculate may keep the file's values for
        // formulas it cannot compute.
        m_cellsWritten = false;
        return;
    }
    const QByteArray data = file.readAll();
    // Errors of the xlsx path are rethrown with the file's name in front of their message; those
    // of XlsReader above leave unchanged.
    try {
        loadXlsx(data, options);
    } catch (const Error &e) {
        throw Error(ErrorCode::Document,
                    QStringLiteral("Файл «%1» не читается. %2")
                        .arg(QFileInfo(path).fileName(), e.message()));
    }
}

QString Workbook::tooManyCellsMessage(qint64 maxCells)
{
    return QStringLiteral("В файле больше %1 заполненных ячеек: столько программа не читает. "
                          "Разделите файл на части.")
        .arg(maxCells);
}

void Workbook::loadXlsx(const QByteArray &data, const ReadOptions &options)
{
    clear();
    // Whatever stops the reader, the book is left empty and usable, never half read.
    auto emptyBook = qScopeGuard([this] {
        clear();
        addSheet(QStringLiteral("Лист1"));
    });
    XlsxReader::read(data, *this, options);
    emptyBook.dismiss();
    m_cellsWritten = false;
}

QList<FormulaIssue> Workbook::recalculate()
{
    return FormulaEvaluator(*this).run();
}

QByteArray Workbook::toXlsx(QList<FormulaIssue> *issues)
{
    // Recalculating first makes the cached values XlsxWriter writes match the current cells; the
    // issues are handed out only when the caller asks for them.
    QList<FormulaIssue> found = recalculate();
    if (issues)
        *issues = std::move(found);
    return XlsxWriter::write(*this);
}

QList<FormulaIssue> Workbook::save(const QString &path)
{
    QList<FormulaIssue> issues;
    const QByteArray data = toXlsx(&issues);
    writeFileAtomically(path, data);
    return issues;
}

Worksheet *Workbook::sheet(int index) const
{
    // An index out of range, negative ones included, gives null instead of throwing.
    return index >= 0 && size_t(index) < m_sheets.size() ? m_sheets[index].get() : nullptr;
}

Worksheet *Workbook::sheet(const QString &name) const
{
    for (const auto &s : m_sheets) {
        // Names compare case-insensitively, so «лист1» finds «Лист1»; the first match wins.
        if (s->name().compare(name, Qt::CaseInsensitive) == 0)
            return s.get();
    }
    return nullptr;
}

int Workbook::indexOf(const Worksheet *sheet) const
{
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        if (m_sheets[i].get() == sheet)
            return int(i);
    }
    return -1;
}

Worksheet *Workbook::addSheet(const QString &name)
{
    // Duplicates are refused case-insensitively, through sheet(name).
    if (sheet(name))
        throw Error(ErrorCode::Document, QStringLiteral("Лист с именем «%1» уже есть.").arg(name));
    // The sheet starts nameless and is named through setName, which checks the naming rules. As
    // the old name is empty, sheetRenamed rewrites nothing. If setName throws, the sheet is
    // dropped and the book is unchanged.
    auto ws = std::make_unique<Worksheet>(this, QString());
    ws->setName(name);
    m_sheets.push_back(std::move(ws));
    return m_sheets.back().get();
}

void Workbook::setActiveSheetIndex(int index)
{
    // An index out of range is ignored and the active sheet stays as it was.
    if (index >= 0 && index < sheetCount())
        m_activeSheet = index;
}

void Workbook::rowsMoved(Worksheet *moved, int at, int count)
{
    // `count` is positive for inserted rows and negative for deleted ones, starting at row `at` of
    // `moved`. Worksheet calls this after renumbering its own rows.
    const QString target = moved->name();
    for (const auto &s : m_sheets) {
        const bool same = s.get() == moved;
        const QString sheetName = s->name();
        for (auto &row : s->rows()) {
            for (Cell &c : row.cells) {
                // A formula on another sheet can reach the moved sheet only through a
                // sheet-qualified reference, so one without '!' is skipped. On the moved sheet
                // itself every formula is rewritten, and only there is the array range shifted
                // too.
                if (c.formula.isEmpty() || (!same && !c.formula.contains(u'!')))
                    continue;
                FormulaRewriter::shiftRows(c.formula, sheetName, target, at, count);
                if (same && !c.arrayRange.isEmpty())
                    FormulaRewriter::shiftRows(c.arrayRange, sheetName, target, at, count);
            }
        }
    }
    for (DefinedName &n : m_names) {
        // localSheet is a sheet index. A workbook-level name (-1), or one whose index matches no
        // sheet, is shifted with an empty scope name.
        const Worksheet *scope = sheet(n.localSheet);
        FormulaRewriter::shiftRows(n.formula, scope ? scope->name() : QString(), target, at, count);
    }
    // Only the parts listed as anchored to the moved sheet carry its row positions.
    for (const QString &part : std::as_const(moved->anchoredParts))
        shiftAnchors(part, at, count);
}

void Workbook::sheetRenamed(const QString &oldName, const QString &newName)
{
    // An empty old name comes from addSheet naming a new sheet, and nothing can refer to that yet.
    if (oldName.isEmpty())
        return;
    for (const auto &s : m_sheets) {
        for (auto &row : s->rows()) {
            for (Cell &c : row.cells) {
                if (c.formula.contains(u'!'))
                    FormulaRewriter::renameSheet(c.formula, oldName, newName);
            }
        }
    }
    for (DefinedName &n : m_names)
        FormulaRewriter::renameSheet(n.formula, oldName, newName);
}

void Workbook::shiftAnchors(const QString &partPath, int at, int count)
{
    // A part path that is not in the package is ignored.
    auto it = m_parts.find(partPath);
    if (it == m_parts.end())
        return;
    // As Latin-1 every byte stays itself: legacy VML is often neither well-formed
    // nor UTF-8, and all but the row numbers must go back as they came.
    QString text = QString::fromLatin1(*it);
    bool changed = false;
    // Anchors in drawings and VML count rows from 0; a row that is deleted moves
    // its anchor to the first row after the deleted block, as the spreadsheet does.
    auto move0 = [&](int row0) {
        // Example: rows 5 and 6 deleted (at 5, count -2), anchor on 0-based row 5, that is row 6.
        // If movedRow reports the row gone with 0, the anchor lands on 0-based 4, row 5, which is
        // where row 7 now stands.
        const int moved = FormulaRewriter::movedRow(row0 + 1, at, count);
        return (moved == 0 ? at : moved) - 1;
    };
    // Copies the text between matches unchanged and each match as fn returns it. `changed` tells
    // whether any match came out different. Each call works on the text left by the one before it.
    auto replaceAll = [&](const QRegularExpression &re, auto &&fn) {
        QString out;
        qsizetype last = 0;
        auto matches = re.globalMatch(text);
        while (matches.hasNext()) {
            const auto m = matches.next();
            out += QStringView(text).mid(last, m.capturedStart() - last);
            const QString replaced = fn(m);
            changed = changed || replaced != m.capturedView();
            out += replaced;
            last = m.capturedEnd();
        }
        out += QStringView(text).mid(last);
        text = out;
    };
    const QString lower = partPath.toLower();
    if (lower.contains(u"vmldrawing") || lower.endsWith(u".vml")) {
        // VML client data counts x:Row from 0, with or without the x: prefix.
        static const QRegularExpression rowRe(QStringLiteral("<(x:)?Row>(\\d+)</(x:)?Row>"));
        replaceAll(rowRe, [&](const QRegularExpressionMatch &m) {
            return QStringLiteral("<%1Row>%2</%1Row>")
                .arg(m.captured(1))
                .arg(move0(m.captured(2).toInt()));
        });
        static const QRegularExpression anchorRe(
            QStringLiteral("<(x:)?Anchor>([^<]*)</(x:)?Anchor>"));
        replaceAll(anchorRe, [&](const QRegularExpressionMatch &m) {
            QStringList v = m.captured(2).split(u',');
            // Of the comma-separated anchor fields, only those at 2 and 6 are moved; a shorter
            // list keeps the fields it has.
            for (int i : {2, 6}) {
                if (i >= v.size())
                    continue;
                // The blanks around the number stay as the writer put them.
                const QString number = v[i].trimmed();
                // This `at` is the number's position inside the field; move0 still uses the block
                // start it captured.
                const qsizetype at = v[i].indexOf(number);
                v[i].replace(at, number.size(), QString::number(move0(number.toInt())));
            }
            return QStringLiteral("<%1Anchor>%2</%1Anchor>").arg(m.captured(1), v.join(u','));
        });
    } else if (lower.contains(u"comments")) {
        // Comment refs are 1-based A1 names, so the row is made 0-based for move0 and 1-based
        // again afterwards; only upper-case refs without '$' match.
        static const QRegularExpression refRe(QStringLiteral("ref=\"([A-Z]+)(\\d+)\""));
        replaceAll(refRe, [&](const QRegularExpressionMatch &m) {
            return QStringLiteral("ref=\"%1%2\"")
                .arg(m.captured(1))
                .arg(move0(m.captured(2).toInt() - 1) + 1);
        });
    } else {
        // Any other part, such as a drawing, has its row elements counted from 0, under any
        // namespace prefix.
        static const QRegularExpression rowRe(QStringLiteral("<(\\w+:)?row>(\\d+)</(\\w+:)?row>"));
        replaceAll(rowRe, [&](const QRegularExpressionMatch &m) {
            return QStringLiteral("<%1row>%2</%1row>")
                .arg(m.captured(1))
                .arg(move0(m.captured(2).toInt()));
        });
    }
    // The part is written back only on a change, so an untouched part keeps its bytes exactly.
    if (changed)
        *it = text.toLatin1();
}

} // namespace ruvo::office
