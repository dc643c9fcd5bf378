#pragma once

#include <QByteArray>

namespace ruvo::office {

class Workbook;

// Reads an xlsx package into an empty workbook; throws Error.
class XlsxReader
{
public:
    static void read(const QByteArray &data, Workbook &book);
    // A password-protected workbook (an encrypted compound file).
    static bool isEncrypted(const QByteArray &data);
    static QString passwordMessage();
};

} // namespace ruvo::office
