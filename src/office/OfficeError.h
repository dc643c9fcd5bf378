#pragma once

#include <QString>
#include <stdexcept>

namespace ruvo::office {

// Failure of a document engine (damaged package, missing part, write error).
// The message is Russian and meant for the user.
class OfficeError : public std::runtime_error
{
public:
    explicit OfficeError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace ruvo::office
