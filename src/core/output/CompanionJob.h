#pragma once

#include "core/output/CompanionLauncher.h"

#include <QString>

namespace ruvo {

class Databases;

// The job handed to the companion manager: row id 1 of "Afiles" in the
// working copy.
struct CompanionJobRow
{
    QString name;
    QString type;
    QString actionn;
    QString templateIndex;
    QString note;
};

namespace CompanionJob {

// Commands without a preparation step: drop "Afiles" ("VACUUM" too for the
// invoice), reconnect (which creates it again) and insert the row as id 1.
void write(Databases &module, const CompanionJobRow &row, bool vacuum = false);
// Commands whose preparation already wrote row 1 set only the action code.
void setAction(Databases &module, const QString &actionn);
// Hands a job to the companion: row 1 is written with the job's action code,
// then the companion is started to read it. Throws Error when the job cannot
// be written; the companion is not started then.
CompanionLauncher::StartResult submit(Databases &module, const CompanionJobRow &row,
                                      const CompanionLauncher &launcher);
// Row 1 as it stands; empty fields when there is none.
CompanionJobRow read(Databases &module);

// Action codes.
inline const char *const kExportEstimate = "exportsmeta";
inline const char *const kPdfEstimate = "pdfsmeta";
inline const char *const kPrintEstimate = "printsmeta";
inline const char *const kPreviewEstimate = "previewsmeta";
inline const char *const kExportPrice = "exportprice";
inline const char *const kPdfPrice = "pdfprice";
inline const char *const kPreviewPrice = "previewprice";
inline const char *const kPreviewAccount = "previewAccount";
inline const char *const kPdfAccount = "pdfAccount";
inline const char *const kPrintAccount = "printAccount";
inline const char *const kContract = "contract";
inline const char *const kPreviewCash = "previewcash";
inline const char *const kImportMat = "importmat";
inline const char *const kImportPrice = "importprice";

} // namespace CompanionJob
} // namespace ruvo
