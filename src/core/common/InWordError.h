#pragma once

#include <QString>
#include <stdexcept>

namespace ruvo {

// Failure of the amount in words: a word-list file that is missing, unreadable
// or not a word list, or a file that cannot be written. The message is Russian
// and meant for the user.
class InWordError : public std::runtime_error
{
public:
    explicit InWordError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace ruvo
