#pragma once

#include "office/Error.h"

#include <QString>
#include <optional>
#include <utility>

namespace ruvo {

// The result of an operation whose failure a user must read: a status, the
// Russian message to show and technical details for the log. An operation
// that succeeded may still carry a message (a warning beside the success).
class Outcome
{
public:
    enum class Status {
        Ok,
        Warning, // done, but something beside it failed; `message` says what
        Cancelled, // the user stopped it; nothing to show
        Refused, // not done because a rule of the document says no; a warning
        Failed, // not done; everything is as it was
    };

    Outcome() = default;
    static Outcome ok() { return {}; }
    static Outcome warning(const QString &message, const QString &details = QString())
    {
        return Outcome(Status::Warning, message, details);
    }
    static Outcome cancelled() { return Outcome(Status::Cancelled, QString(), QString()); }
    static Outcome refused(const QString &message, const QString &details = QString())
    {
        return Outcome(Status::Refused, message, details);
    }
    static Outcome failed(const QString &message, const QString &details = QString())
    {
        return Outcome(Status::Failed, message, details);
    }
    static Outcome fromError(const Error &e)
    {
        const QString code = errorCodeName(e.code());
        return failed(e.message(),
                      e.details().isEmpty() ? code : code + QStringLiteral(": ") + e.details());
    }

    Status status() const { return m_status; }
    // Ok or Warning: the operation happened.
    bool succeeded() const { return m_status == Status::Ok || m_status == Status::Warning; }
    // Failed or Refused: the operation did not happen.
    bool isFailed() const { return m_status == Status::Failed || m_status == Status::Refused; }
    bool isCancelled() const { return m_status == Status::Cancelled; }
    QString message() const { return m_message; }
    QString details() const { return m_details; }

private:
    Outcome(Status status, const QString &message, const QString &details)
        : m_status(status), m_message(message), m_details(details)
    { }

    Status m_status = Status::Ok;
    QString m_message;
    QString m_details;
};

// A value, or the outcome that explains why there is none.
template<typename T>
class Expected
{
public:
    Expected(T value) : m_value(std::move(value)) { }
    Expected(Outcome outcome) : m_outcome(std::move(outcome))
    {
        if (m_outcome.succeeded())
            throw Error(ErrorCode::Programming,
                        QStringLiteral("Expected without a value needs a failed outcome"));
    }

    bool hasValue() const { return m_value.has_value(); }
    explicit operator bool() const { return hasValue(); }
    const T &value() const
    {
        if (!m_value)
            throw Error(ErrorCode::Programming, QStringLiteral("Expected has no value"),
                        m_outcome.message());
        return *m_value;
    }
    T &value()
    {
        if (!m_value)
            throw Error(ErrorCode::Programming, QStringLiteral("Expected has no value"),
                        m_outcome.message());
        return *m_value;
    }
    const T &operator*() const { return value(); }
    const T *operator->() const { return &value(); }
    T *operator->() { return &value(); }
    const Outcome &outcome() const { return m_outcome; }

private:
    std::optional<T> m_value;
    Outcome m_outcome;
};

} // namespace ruvo
