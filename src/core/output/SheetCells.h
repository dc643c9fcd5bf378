#pragma once

#include "office/CellStyle.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>

namespace ruvo::office {
class Worksheet;
}

namespace ruvo {
struct TotalsResult;
struct MaterialsTotals;
struct ExportMaterial;
struct ExportDocument;
} // namespace ruvo

namespace ruvo::SheetCells {

// "J12"
QString ref(int column, int row);
// A number as a formula operand: the parsed value in the local form
// ("1,2"), 0 when the text is not a number. Texts from data never enter a
// formula as they are.
QString operand(const QString &numberText);
// Writes a grid or table text as a number; a text that is not a number is
// written as it stands, an empty one not at all.
void putNumber(office::Worksheet &sheet, int row, int column, const QString &text);
// The sums the totals wrote into the grid's total rows, by row index: every
// document shows these, never a sum of its own.
QHash<int, double> sectionSumsByRow(const TotalsResult &totals);
// A4 upright, the table across one page width, as many pages down as needed,
// the page number in the footer.
void a4PageSetup(office::Worksheet &sheet);
// The page number footer, its codes in the order spreadsheet programs read.
inline const QStringView pageFooter = u"&C&8Страница &P из &N";
// Older templates carry the footer with the font code first, which some
// programs drop: it is written again in the readable order.
void mendPageFooter(office::Worksheet &sheet);
// Rows first..last are printed at the top of every page.
void setPrintTitleRows(office::Worksheet &sheet, int first, int last);
// A row inserted among others takes their format; it starts plain instead.
void plainRow(office::Worksheet &sheet, int row, int firstColumn, int lastColumn);
// "Сумма прописью: ..." merged over the columns, wrapped, its row fitted.
void amountInWordsLine(office::Worksheet &sheet, int row, int firstColumn, int lastColumn,
                       const QString &words);

// «Составил»/«Проверил» (the kind's own captions) with their names, each two
// rows below the last, in columns B and C; returns the last row written.
int signatureLines(office::Worksheet &sheet, int row, const ExportDocument &doc);

// The materials in the order every document lists them: the contractor's own,
// then the customer's after one heading. sum is the material's computed sum.
void forEachMaterialInListOrder(
    const QList<ExportMaterial> &materials, const MaterialsTotals &totals,
    const std::function<void()> &customersHeading,
    const std::function<void(const ExportMaterial &, double sum, bool customers)> &row);

constexpr int A = 1, B = 2, C = 3, D = 4, E = 5, F = 6, G = 7, H = 8, I = 9, J = 10;

inline const office::Color purple = office::Color::fromArgb(0xFF800080);
inline const office::Color blue = office::Color::fromArgb(0xFF0000FF);
inline const office::Color green = office::Color::fromArgb(0xFF008000);
inline const office::Color red = office::Color::fromArgb(0xFFFF0000);
inline const office::Color grey = office::Color::fromArgb(0xFF808080);
inline const office::Color white = office::Color::fromArgb(0xFFFFFFFF);
inline const office::Color black = office::Color::fromArgb(0xFF000000);

inline const QStringView moneyFormat = u"# ##0,00";

} // namespace ruvo::SheetCells
