#pragma once

#include <QString>

#include <atomic>

namespace ruvo::office {

struct ConversionResult
{
    enum class Status { Ok, NotInstalled, Failed, TimedOut, Cancelled };
    Status status = Status::Failed;
    QString outputPath;
    QString errorText; // what the converter said, for the user
};

// Conversions through LibreOffice in headless mode. By default each run
// starts the office with its own temporary profile, so that it works beside
// an open LibreOffice window; a program that converts often keeps an office
// of its own running instead (useWarmInstance). Either profile sets the
// Russian locale, so numbers and dates come out the same on every machine.
class DocumentConverter
{
public:
    // The converter's executable, or empty when LibreOffice is not installed.
    static QString program();
    // Another converter in its place (tests hand in a stand-in); empty: the
    // installed LibreOffice again.
    static void setProgram(const QString &path);

    // From now on conversions are handed to an office kept running with this
    // profile folder; empty ends that office and converts from cold again.
    static void useWarmInstance(const QString &profileDir);
    // Starts the kept office ahead of the first conversion, at low priority.
    static void prepareWarmInstance();

    // `format` as LibreOffice names it: "pdf", "docx", "xlsx". The output is
    // written into outputDir under the input's base name. It blocks until the
    // converter is done, so a window runs it on a thread of its own; setting
    // `cancelled` from another thread stops the converter within a moment.
    static ConversionResult convert(const QString &input, const QString &outputDir,
                                    const QString &format, int timeoutMs = 120000,
                                    const std::atomic_bool *cancelled = nullptr);
    // Sheets (.xlsx) are printed to PDF by the program's own renderer; this
    // sends them through LibreOffice again, as «PDF через LibreOffice» asks.
    static void setSheetsThroughOffice(bool on);
    static bool sheetsThroughOffice();
    // PDF of a workbook into outputDir: drawn by the program, or converted by
    // LibreOffice when so set or when the book holds what the renderer does
    // not draw.
    static ConversionResult sheetToPdf(const QString &input, const QString &outputDir,
                                       int timeoutMs = 120000,
                                       const std::atomic_bool *cancelled = nullptr);
    // PDF beside the input (same base name).
    static ConversionResult toPdf(const QString &input, int timeoutMs = 120000,
                                  const std::atomic_bool *cancelled = nullptr);

    // Opens a file with the desktop's default application.
    static bool openInSystemViewer(const QString &path);
};

} // namespace ruvo::office
