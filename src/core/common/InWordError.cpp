/*
 * Keeps the Russian message as a QString; what() holds its UTF-8 copy.
 */
#include "core/common/InWordError.h"

namespace ruvo {

InWordError::InWordError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{ }

} // namespace ruvo
