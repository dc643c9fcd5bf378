#pragma once

#include "core/estimate/EstimateRow.h"

#include <functional>

namespace ruvo {

// Rows whose name changed, first and last; both -1 when none did.
struct ChangedRange
{
    int first = -1;
    int last = -1;

    bool isEmpty() const { return first < 0; }
    void add(int row)
    {
        if (first < 0 || row < first)
            first = row;
        if (row > last)
            last = row;
    }
};

// Renumbers section and subsection headings and totals in place: only name
// cells change, rows are never moved or deleted.
ChangedRange renumberSections(QList<EstimateRow> &rows);
// The same over `count` rows that are read one at a time and whose new
// names are handed to `setName`.
ChangedRange renumberSections(int count, const std::function<EstimateRow(int)> &rowAt,
                              const std::function<void(int, const QString &)> &setName);

// The open/closed state of sections that heading creation, rate transfer and
// export look at, counted from the name texts.
struct SectionCounts
{
    int sectionHeadings = 0; // names with "РАЗДЕЛ "
    int sectionTotals = 0; // names with "Итого по разделу"
    int subsectionHeadings = 0; // names with "§" but not "Итого по §"
    int subsectionTotals = 0; // names with "Итого по §"

    bool sectionsClosed() const { return sectionHeadings == sectionTotals; }
    bool subsectionsClosed() const { return subsectionHeadings == subsectionTotals; }
};

SectionCounts countSections(const QList<EstimateRow> &rows);
SectionCounts countSections(int count, const std::function<QString(int)> &nameAt);

} // namespace ruvo
