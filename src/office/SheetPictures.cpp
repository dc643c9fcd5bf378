/*
 * Finds the drawing part a worksheet's relationships name, maps that drawing's own relationship
 * ids to part paths, then walks its XML once with a depth counter to collect each anchor's
 * placement and embedded image. Pictures that decode and print go into a Drawing. The first
 * content met that is not such a picture leaves a reason string instead. Both public functions
 * read the drawing again on each call, and an Error thrown while reading becomes the
 * unreadable-picture reason.
 */
#include "office/SheetPictures.h"

#include "office/Error.h"
#include "office/Workbook.h"
#include "office/Worksheet.h"
#include "office/XlsxParts.h"

#include <QHash>
#include <QXmlStreamReader>

namespace ruvo::office {

namespace {

// Drawing sizes and offsets come in EMU, 12700 to a point, so cx="1270000" gives 100 points.
constexpr double emuPerPoint = 12700;
constexpr QStringView drawingNamespace
    = u"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";

// Result of one read: the pictures kept, and the first reason found for content that is left out.
struct Drawing
{
    QList<SheetPicture> pictures;
    QString unsupported;
};

double points(QStringView emu)
{
    // Text that is not a number converts to 0, so a missing attribute gives a zero length.
    return emu.toString().toDouble() / emuPerPoint;
}

Drawing readPictures(const Worksheet &sheet)
{
    Drawing out;
    const QMap<QString, QByteArray> &parts = sheet.workbook()->parts();
    const auto sheetRels = parts.constFind(xlsx::relsPathOf(sheet.partPath));
    // A sheet with no part path or no relationships part has no drawing, and the result stays
    // empty with no reason.
    if (sheet.partPath.isEmpty() || sheetRels == parts.constEnd())
        return out;
    QString path;
    // Should several drawing relationships exist, the last one read wins; external targets are
    // skipped.
    for (const PackageRelationship &rel : xlsx::readRelationships(*sheetRels, sheetRels.key())) {
        if (xlsx::relKind(rel) == u"drawing" && rel.targetMode != u"External")
            path = xlsx::resolveTarget(sheet.partPath, rel.target);
    }
    const auto drawing = parts.constFind(path);
    if (path.isEmpty() || drawing == parts.constEnd())
        return out;
    // External targets are left out, so an external image id maps to nothing and its picture fails
    // to decode below.
    QHash<QString, QString> media; // relationship id -> part
    const auto rels = parts.constFind(xlsx::relsPathOf(path));
    if (rels != parts.constEnd()) {
        for (const PackageRelationship &rel : xlsx::readRelationships(*rels, rels.key())) {
            if (rel.targetMode != u"External")
                media.insert(rel.id, xlsx::resolveTarget(path, rel.target));
        }
    }

    QXmlStreamReader r(*drawing);
    // anchorDepth is the depth of the anchor being read, or -1 between anchors; every branch keeps
    // depth equal to the number of open elements.
    int depth = 0, anchorDepth = -1;
    SheetPicture picture;
    QString embed, corner; // "from" or "to" while inside one
    // printed starts true; only clientData or a hidden cNvPr turns it off.
    bool isPicture = false, printed = true;
    // Keeps the first reason only; later failures do not overwrite it.
    const auto fail = [&](const QString &why) {
        if (out.unsupported.isEmpty())
            out.unsupported = why;
    };
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType token = r.readNext();
        if (token == QXmlStreamReader::EndElement) {
            // The anchor itself is closing. An anchor that holds no pic, or does not print, is
            // dropped here without a reason.
            if (depth == anchorDepth) {
                if (isPicture && printed) {
                    // A missing embed id resolves to an empty path and empty bytes, which fail to
                    // decode and report the picture as unreadable.
                    const QByteArray bytes = parts.value(media.value(embed));
                    picture.image = QImage::fromData(bytes);
                    if (picture.image.isNull())
                        fail(QStringLiteral("рисунок, который не читается"));
                    else
                        out.pictures.append(picture);
                }
                anchorDepth = -1;
            }
            if (r.name() == u"from" || r.name() == u"to")
                corner.clear();
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const QStringView name = r.name();
        const QXmlStreamAttributes a = r.attributes();
        // Outside an anchor only elements of the spreadsheet drawing namespace count. The wsDr
        // root is passed over, and any other such element is reported.
        if (anchorDepth < 0) {
            if (r.namespaceUri() != drawingNamespace)
                continue;
            const bool two = name == u"twoCellAnchor", one = name == u"oneCellAnchor",
                       absolute = name == u"absoluteAnchor";
            if (!two && !one && !absolute) {
                if (name != u"wsDr")
                    fail(QStringLiteral("объект, который не рисуется"));
                continue;
            }
            anchorDepth = depth;
            picture = SheetPicture();
            picture.anchor = two ? SheetPicture::Anchor::TwoCells
                : one            ? SheetPicture::Anchor::OneCell
                                 : SheetPicture::Anchor::Absolute;
            embed.clear();
            isPicture = false;
            printed = true;
            continue;
        }
        // Direct children of the anchor carry the corners, size, position, picture marker and
        // print flag.
        if (depth == anchorDepth + 1) {
            if (name == u"from" || name == u"to") {
                corner = name.toString();
            } else if (name == u"ext") {
                picture.size = QSizeF(points(a.value(QLatin1String("cx"))),
                                      points(a.value(QLatin1String("cy"))));
            } else if (name == u"pos") {
                picture.position = QPointF(points(a.value(QLatin1String("x"))),
                                           points(a.value(QLatin1String("y"))));
            } else if (name == u"pic") {
                isPicture = true;
            } else if (name == u"clientData") {
                printed = a.value(QLatin1String("fPrintsWithSheet")) != u"0"
                    && a.value(QLatin1String("fPrintsWithSheet")) != u"false";
            } else {
                // Shapes, charts, groups, ink: the office draws them.
                fail(QStringLiteral("фигуры или диаграммы"));
            }
            continue;
        }
        // Children of from and to: col and row are 0-based in the file, so col 0 becomes column 1;
        // offsets are in EMU.
        if (depth == anchorDepth + 2 && !corner.isEmpty()) {
            const bool from = corner == u"from";
            const QString text = r.readElementText();
            // The EndElement branch never sees this end tag, so without this step depth would
            // drift one level deeper for every corner field.
            --depth; // readElementText ends on the end tag
            int &row = from ? picture.fromRow : picture.toRow;
            int &column = from ? picture.fromColumn : picture.toColumn;
            QPointF &offset = from ? picture.fromOffset : picture.toOffset;
            if (name == u"col")
                column = text.toInt() + 1;
            else if (name == u"row")
                row = text.toInt() + 1;
            else if (name == u"colOff")
                offset.setX(points(text));
            else if (name == u"rowOff")
                offset.setY(points(text));
            continue;
        }
        // Deeper elements of a picture: the blip's embed attribute in any non-empty namespace
        // gives the relationship id, and hidden="1" on cNvPr keeps the picture out.
        if (isPicture && name == u"blip") {
            for (const QXmlStreamAttribute &e : a) {
                if (e.name() == u"embed" && !e.namespaceUri().isEmpty())
                    embed = e.value().toString();
            }
        } else if (isPicture && name == u"cNvPr" && a.value(QLatin1String("hidden")) == u"1") {
            printed = false;
        }
    }
    // A malformed drawing still returns the pictures completed before the error, along with the
    // reason.
    if (r.hasError())
        fail(QStringLiteral("рисунок, который не читается"));
    return out;
}

Drawing readDrawing(const Worksheet &sheet)
{
    try {
        return readPictures(sheet);
    } catch (const Error &) {
        Drawing out;
        out.unsupported = QStringLiteral("рисунок, который не читается");
        return out;
    }
}

} // namespace

QList<SheetPicture> SheetPictures::of(const Worksheet &sheet)
{
    return readDrawing(sheet).pictures;
}

QString SheetPictures::unsupported(const Worksheet &sheet)
{
    return readDrawing(sheet).unsupported;
}

} // namespace ruvo::office
