/*
 * Keeps the message both as the std::runtime_error text and as a QString.
 */
#include "core/data/DbError.h"

namespace ruvo {

DbError::DbError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{ }

} // namespace ruvo
