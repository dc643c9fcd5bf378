#pragma once

namespace ruvo::office {
class Worksheet;
}

namespace ruvo {

struct ExportDocument;

// What the header of a template told the export.
struct MarkerScan
{
    int tableRow = 0; // the positions start below this row; 0: no table marker
    int titleRow = 0; // row of the "СМЕТА"/"АКТ" title; 0: none
    bool offer = false; // the commercial offer's "№ п/п" header

    // The row whose I:J show the grand total ("Сметная стоимость").
    int headerTotalRow() const { return titleRow > 0 ? titleRow + 3 : 0; }
};

// Reads column A of rows 1 to 150 and fills the header blocks the markers
// stand for: customer, object, contractor, name of works, title, and the
// commercial offer's heading.
MarkerScan scanMarkers(office::Worksheet &sheet, const ExportDocument &doc);

constexpr int markerScanRows = 150;

} // namespace ruvo
