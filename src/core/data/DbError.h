#pragma once

#include <QString>
#include <stdexcept>

namespace ruvo {

// A failed database operation. The message names the file and carries the
// driver's text; windows show it as it is.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace ruvo
