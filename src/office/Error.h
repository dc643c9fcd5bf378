#pragma once

#include <QString>
#include <stdexcept>

namespace ruvo {

// What kind of failure an Error is. One list for the whole program, so that a
// caller can tell a damaged document from a database failure without a class
// per layer.
enum class ErrorCode {
    Storage, // a database could not be opened, read or written
    Document, // a workbook, archive or word-processor file is damaged or unwritable
    WordList, // a currency word list is missing, unreadable or not a word list
    File, // a file or folder operation failed
    Programming, // a broken precondition: a fault of the program, not of the input
};

// A short English name of the code, for logs and technical details.
QString errorCodeName(ErrorCode code);

// The one exception of the program. `message` is Russian and meant for the
// user; `details` carries what a maintainer needs (driver text, part names).
class Error : public std::runtime_error
{
public:
    Error(ErrorCode code, const QString &message, const QString &details = QString());

    ErrorCode code() const { return m_code; }
    QString message() const { return m_message; }
    QString details() const { return m_details; }

private:
    ErrorCode m_code;
    QString m_message;
    QString m_details;
};

} // namespace ruvo
