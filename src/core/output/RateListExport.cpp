/*
 * Turns the active rate catalogue into a price-list workbook. read gathers every catalogue row
 * whatever the panel's filter, plus each rate's resources keyed by the rate's rec. fill writes
 * them into the template sheet, each rate's resource rows directly under it, then the note. run
 * makes sure the template is there, loads it, fills it and saves it, and reports every failure
 * through an ExportResult instead of an exception. read leaves list.note empty: fill writes
 * whatever note lines the caller put there, such as those from noteLines.
 */
#include "core/output/RateListExport.h"

#include "core/catalogue/RateCatalogue.h"
#include "core/catalogue/RateNote.h"
#include "core/common/NumberText.h"
#include "core/data/SqliteDatabase.h"
#include "core/output/RateListTemplate.h"
#include "core/output/SheetCells.h"
#include "office/Error.h"
#include "office/Range.h"
#include "office/Workbook.h"

#include <QDir>
#include <QFileInfo>

namespace ruvo::RateListExport {

using office::Color;
using office::HAlign;
using office::Range;
using office::VAlign;
using namespace SheetCells;

namespace {

const Color kindFill = Color::fromArgb(0xFFDCDCDC);
const Color resourceFill = Color::fromArgb(0xFFE8FEFF);
const Color resourceFont = Color::fromArgb(0xFF2F4F4F);
// Rows 1 and 2 hold the title, date cell and column heads that RateListTemplate::build writes, so
// rate rows begin below them.
constexpr int firstRow = 3;

QString shortDate(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// A resource figure: empty stays empty; anything else must be a number.
void putResourceNumber(office::Worksheet &s, int row, int column, const QString &text,
                       const CatalogueRow &rate, const RateResource &res, const char16_t *what)
{
    // Whitespace alone counts as empty, and the cell stays blank.
    if (text.trimmed().isEmpty())
        return;
    double v = 0;
    // The message names the rate's edras, the resource, which figure it is (what) and the text.
    // Its code is Document, so run reports it as an unknown error with this text in details.
    if (!tryParseNumber(text, &v))
        throw Error(ErrorCode::Document,
                    QStringLiteral("Расценка %1, ресурс «%2»: %3 «%4» не число")
                        .arg(rate.edras, res.name, QString::fromUtf16(what), text));
    s.setNumber(row, column, v);
}

} // namespace

RateList read(SqliteDatabase &db, const RateCatalogue &catalogue)
{
    // The copy leaves the caller's catalogue untouched. Its filter "1" lets every row through, so
    // the list does not depend on what the panel shows.
    RateCatalogue all = catalogue;
    all.filter = QStringLiteral("1");
    all.rebuild = false;
    RateList list;
    list.brigade = catalogue.brigadeView();
    list.rows = all.read(db).rows;
    // In brigade view each rate row's price takes its link text; work-kind and other rows keep
    // their own price.
    if (list.brigade) {
        for (CatalogueRow &row : list.rows)
            if (catalogueRowKind(row) == CatalogueRowKind::Rate)
                row.price = row.link;
    }
    // The resource table is read in rowid order, so each rate's resources keep table order.
    // withResources turns true at the first row, so an empty table leaves it false and the sheet
    // without column E.
    db.queryEach(
        QStringLiteral("SELECT ras, name, edizm, cena, norma FROM ") + catalogue.resursTable()
            + QStringLiteral(" ORDER BY rowid"),
        {}, [&](const QStringList &c) {
            list.withResources = true;
            list.resources[c.at(0)].append(RateResource {c.at(1), c.at(2), c.at(3), c.at(4)});
        });
    // Today's date goes into the date line and the default file name, so two exports on the same
    // day aim at the same file.
    list.date = QDate::currentDate();
    return list;
}

QStringList noteLines(const QString &shFolder, const QStringList &windowText)
{
    return RateNote::read(shFolder, windowText);
}

QString outputPath(const QString &smFolder, const QDate &date)
{
    return QDir(smFolder).filePath(QStringLiteral("Price  ") + shortDate(date)
                                   + QStringLiteral(".xlsx"));
}

void fill(office::Workbook &book, const RateList &list)
{
    office::Worksheet &s = *book.activeSheet();
    // The last column of the table is E when resources add their quantity column, D otherwise. The
    // work-kind fill and the hairline borders reach that far.
    const int last = list.withResources ? E : D;
    if (list.withResources)
        s.setColumnWidth(B, 60.9);

    // r starts one above firstRow and is raised before each write. After the loop it is the last
    // row written, or firstRow - 1 when nothing was, and the autoFit and border steps check for
    // that.
    int r = firstRow - 1;
    for (const CatalogueRow &rate : list.rows) {
        ++r;
        s.setText(r, A, rate.edras);
        s.setText(r, B, rate.nameras);
        s.setText(r, C, rate.edizm);
        s.range(r, B, r, B).setWrapText().setVerticalAlignment(VAlign::Top);
        // Told by the hyphen, so that kinds numbered 100 and above stay headings.
        if (catalogueRowKind(rate) == CatalogueRowKind::WorkKind) {
            s.range(r, A, r, B).setBold();
            s.range(r, A, r, last).setInteriorColor(kindFill);
        }
        // Sub-kind rows keep their unit text in C but write it in white.
        if (isSubKindUnit(rate.edizm)) {
            s.range(r, A, r, B).setBold();
            s.range(r, B, r, B).setItalic();
            s.range(r, C, r, C).setFontColor(white);
        }
        const QString price = rate.price.trimmed();
        // A price that parses becomes a number in money format. Any other non-empty text is
        // written unchanged, and an empty price leaves D blank.
        if (!price.isEmpty()) {
            double v = 0;
            if (tryParseNumber(price, &v)) {
                s.setNumber(r, D, v);
                s.range(r, D, r, D).setNumberFormat(moneyFormat);
            } else {
                s.setText(r, D, rate.price);
            }
        }
        // An empty key would gather every resource that belongs to no rate.
        const QList<RateResource> resources
            = rate.rec.isEmpty() ? QList<RateResource>() : list.resources.value(rate.rec);
        // Each resource takes its own row, shaded and italic from A to E, marked "м" in A. Its
        // price goes to D and its norm to E.
        for (const RateResource &res : resources) {
            ++r;
            s.range(r, A, r, E)
                .setInteriorColor(resourceFill)
                .setItalic()
                .setFontColor(resourceFont);
            s.setText(r, A, QStringLiteral("м"));
            s.setText(r, B, res.name);
            s.range(r, B, r, B).setWrapText().setVerticalAlignment(VAlign::Top);
            s.setText(r, C, res.edizm);
            // The u"цена"/u"норма" argument only names the figure in the error message.
            putResourceNumber(s, r, D, res.cena, rate, res, u"цена");
            putResourceNumber(s, r, E, res.norma, rate, res, u"норма");
        }
    }
    if (r >= firstRow)
        s.autoFitRows(firstRow, r);

    // With resources, the date cell in row 1 is merged over to E, and E2 gets the "Кол-во" head
    // with the same medium border the other heads carry.
    if (list.withResources) {
        // Title and date stay apart: merging A1 to E1 would hide the date in B1.
        s.range(1, B, 1, E).merge();
        s.setText(2, E, QStringLiteral("Кол-во"));
        s.range(2, E, 2, E)
            .setHorizontalAlignment(HAlign::Center)
            .setVerticalAlignment(VAlign::Center)
            .setBorders(Range::Continuous, Range::Medium);
    }
    if (r >= firstRow)
        s.range(firstRow, A, r, last).setBorders(Range::Continuous, Range::Hairline);

    // The date line is written after the merges into B1, the merged area's first cell.
    s.setText(1, B,
              (list.brigade ? QStringLiteral("Для бригады ") : QString()) + shortDate(list.date));

    // The note starts one blank row below the table. Its n lines, joined by newlines, fill B to D
    // merged over rows r+3 to r+3+n. For example, three lines take four rows, and no lines still
    // take one row.
    s.setText(r + 2, A, QStringLiteral("Примечание:"));
    s.range(r + 2, A, r + 2, A).setBold();
    const int n = int(list.note.size());
    s.range(r + 3, B, r + 3, D)
        .setHorizontalAlignment(HAlign::Left)
        .setVerticalAlignment(VAlign::Top)
        .setWrapText();
    s.range(r + 3, B, r + 3 + n, D).merge();
    s.setText(r + 3, B, list.note.join(u'\n'));
}

ExportResult run(const RateList &list, const ExportPlace &place)
{
    using Status = ExportResult::Status;
    ExportResult result;
    result.title = QStringLiteral("Расценки");
    result.templatePath = QDir(place.shFolder).filePath(RateListTemplate::fileName());
    QString cause;
    // If the template cannot be written, the result carries its path and the cause, and no output
    // path is set.
    if (!RateListTemplate::writeIfMissing(place.shFolder, &cause)) {
        result.status = Status::TemplateMissing;
        result.message = QString::fromUtf16(ExportExcel::missingFile)
            + QDir::toNativeSeparators(result.templatePath);
        result.details = cause;
        return result;
    }
    // A given output file wins over the default name in smFolder.
    result.outputPath
        = place.outputFile.isEmpty() ? outputPath(place.smFolder, list.date) : place.outputFile;
    // This is checked before saving, so the caller can tell an overwrite from a new file.
    result.outputExisted = QFileInfo::exists(result.outputPath);
    try {
        office::Workbook book;
        book.load(result.templatePath);
        fill(book, list);
        // The output folder is created when it does not exist yet.
        QDir().mkpath(QFileInfo(result.outputPath).absolutePath());
        book.save(result.outputPath);
    } catch (const Error &e) {
        // A file that cannot be written has a cause the user can act on.
        if (e.code() == ErrorCode::File) {
            result.status = Status::Failed;
            result.message = e.message();
            return result;
        }
        // Any other Error, such as a resource figure that is not a number, and any std::exception
        // put their text in details.
        result.details = e.message();
    } catch (const std::exception &e) {
        result.details = QString::fromUtf8(e.what());
    }
    // details is set only in the catch branches above, so a non-null value means the fill or save
    // threw.
    if (!result.details.isNull()) {
        result.status = Status::Failed;
        result.message = QString::fromUtf16(ExportExcel::unknownError);
        return result;
    }
    result.status = Status::Done;
    return result;
}

} // namespace ruvo::RateListExport
