/*
 * Keeps the message twice: UTF-8 for what(), and the QString that message() returns.
 */
#include "office/OfficeError.h"

namespace ruvo::office {

OfficeError::OfficeError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

} // namespace ruvo::office
