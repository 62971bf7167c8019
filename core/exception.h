#pragma once

#include <QString>
#include <exception>

// The named failures of the system ("data access error", "Fatal error",
// "start server failed.", ...): the operation that owns the user's action
// catches it, logs it and shows the reason.
class TQException : public std::exception
{
public:
    TQException(QString name, QString reason)
        : m_name(std::move(name)), m_reason(std::move(reason)), m_what(description().toUtf8())
    {
    }

    const QString &name() const { return m_name; }
    const QString &reason() const { return m_reason; }
    QString description() const { return m_name + QStringLiteral(": ") + m_reason; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_name;
    QString m_reason;
    QByteArray m_what;
};
