#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace ruvo::office {

struct PageSetup
{
    enum class Orientation : quint8 { Default, Portrait, Landscape };

    Orientation orientation = Orientation::Default;
    int paperSize = 0; // spreadsheet paper code (9 = A4); 0: not written
    int scale = 0; // percent; 0: not written
    bool fitToPage = false;
    int fitToWidth = 1; // pages across when fitToPage
    int fitToHeight = 1; // pages down when fitToPage; 0 = as many as needed
    QString fitOtherAttributes; // of the sheet's fit-to-page element, as read

    // Inches, as the file stores them.
    bool hasMargins = false;
    double left = 0.7, right = 0.7, top = 0.75, bottom = 0.75;
    double headerMargin = 0.3, footerMargin = 0.3;

    // Header/footer in the spreadsheet's code form ("&CСтраница &P").
    QString header;
    QString footer;

    // Attributes of the page setup not modelled above (printer settings link, dpi...).
    QList<QPair<QString, QString>> otherAttributes;
    // headerFooter attributes and its first-page/even-page parts, as read.
    QString headerFooterAttributes;
    QString headerFooterExtra;
};

} // namespace ruvo::office
