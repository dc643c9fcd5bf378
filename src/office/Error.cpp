/*
 * Names each ErrorCode in English and builds Error, whose user message also becomes what() through
 * std::runtime_error.
 */
#include "office/Error.h"

namespace ruvo {

QString errorCodeName(ErrorCode code)
{
    switch (code) {
    case ErrorCode::Storage:
        return QStringLiteral("storage");
    case ErrorCode::Document:
        return QStringLiteral("document");
    case ErrorCode::WordList:
        return QStringLiteral("word list");
    case ErrorCode::File:
        return QStringLiteral("file");
    case ErrorCode::Programming:
        return QStringLiteral("programming");
    }
    // Reached only for a value outside the listed enumerators, such as an integer cast to
    // ErrorCode.
    return QStringLiteral("unknown");
}

Error::Error(ErrorCode code, const QString &message, const QString &details)
    : std::runtime_error(message.toStdString()), m_code(code), m_message(message),
      m_details(details)
{ }

} // namespace ruvo
