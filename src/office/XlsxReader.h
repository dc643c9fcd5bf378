#pragma once

#include <QByteArray>

namespace ruvo::office {

class Workbook;
struct ReadOptions;

// Reads an xlsx package into an empty workbook; throws Error.
class XlsxReader
{
public:
    static void read(const QByteArray &data, Workbook &book, const ReadOptions &options);
    // A password-protected workbook (an encrypted compound file).
    static bool isEncrypted(const QByteArray &data);
    static QString passwordMessage();
};

} // namespace ruvo::office
