#pragma once

#include "core/text.h"

#include <QString>
#include <exception>

// The named failures of the system ("data access error", "Fatal error",
// "start server failed.", ...): the operation that owns the user's action
// catches it, logs it and shows the reason.
class TQException : public std::exception
{
public:
    TQException(QString name, QString reason)
        : m_name(std::move(name)), m_reason(std::move(reason)), m_reasonText(m_reason),
          m_what(description().toUtf8())
    {
    }
    TQException(QString name, const char *reason) : TQException(std::move(name), QString::fromUtf8(reason)) {}
    // A reason with values in it, shown in the user's language.
    TQException(QString name, const TQText &reason)
        : m_name(std::move(name)), m_reason(reason.source()), m_reasonText(reason), m_what(description().toUtf8())
    {
    }

    const QString &name() const { return m_name; }
    const QString &reason() const { return m_reason; }
    // The reason as a text for an alert.
    const TQText &reasonText() const { return m_reasonText; }
    QString description() const { return m_name + QStringLiteral(": ") + m_reason; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_name;
    QString m_reason;
    TQText m_reasonText;
    QByteArray m_what;
};
