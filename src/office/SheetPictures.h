#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

namespace ruvo::office {

class Worksheet;

// A picture a sheet's drawing places over its cells. Rows and columns count
// from 1; offsets and sizes are in points.
struct SheetPicture
{
    enum class Anchor { TwoCells, OneCell, Absolute };
    Anchor anchor = Anchor::TwoCells;
    int fromRow = 1, fromColumn = 1;
    QPointF fromOffset; // from the top left corner of the "from" cell
    int toRow = 1, toColumn = 1;
    QPointF toOffset;
    QPointF position; // an absolute anchor's place on the sheet
    QSizeF size; // one cell and absolute anchors
    QImage image;
};

namespace SheetPictures {

// The printed pictures of the sheet's drawing, decoded.
QList<SheetPicture> of(const Worksheet &sheet);
// Why the sheet's drawing holds what is not drawn (shapes, charts, a picture
// that does not decode); empty when it holds pictures only, or nothing.
QString unsupported(const Worksheet &sheet);

} // namespace SheetPictures
} // namespace ruvo::office
