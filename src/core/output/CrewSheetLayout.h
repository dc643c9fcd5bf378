#pragma once

#include "core/estimate/EstimateRow.h"

#include <QHash>
#include <QList>
#include <QString>

namespace ruvo::office {
class Worksheet;
}

namespace ruvo {

struct ExportDocument;

// What the crew is paid, as the brigade tab shows it, every amount to the
// kopeck: the positions at the crew's prices, their total, and what is left
// of the customer's works cost.
struct CrewFigures
{
    QList<EstimateRow> rows; // the grid with the crew's prices and sums
    QHash<int, double> sectionSums; // by row index: the crew's section and subsection sums
    double crewTotal = 0; // "Стоимость для бригады": the crew's positions added up
    double clientTotal = 0; // "Стоимость для клиента": the customer's works, before any coefficient
    double income = 0; // "Доход": the customer's works less the crew's
    QString words; // the crew's total in words
};

// The crew's figures of a document exported from the brigade tab.
CrewFigures crewFigures(const ExportDocument &doc);

// Rows of the filled crew sheet that callers and tests look at.
struct CrewSheetRows
{
    int firstPosition = 0;
    int crewTotal = 0; // I holds the crew's total
    int clientTotal = 0; // I holds the customer's works
    int income = 0; // I holds the income
    int headerTotal = 0; // the crew's total under the title; 0 without a title block
    int last = 0; // last row written
};

// The crew's sheet on the own template: the header (parties, the kind's title
// "для бригады"), the positions at the crew's prices, the crew's total and
// the income. The customer's chain (coefficients, parameters, materials,
// VAT) is not the crew's business and is left out.
CrewSheetRows fillCrewSheet(office::Worksheet &sheet, const ExportDocument &doc,
                            const CrewFigures &figures);

namespace CrewSheet {
inline const char16_t *const sheetName = u"Для бригады";
inline const char16_t *const subtitle = u"Для бригады";
inline const char16_t *const crewTotalCaption = u"Стоимость для бригады";
inline const char16_t *const clientTotalCaption = u"Стоимость для клиента";
inline const char16_t *const incomeCaption = u"Доход";
} // namespace CrewSheet

} // namespace ruvo
