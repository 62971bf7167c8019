#pragma once

#include <QList>
#include <QPair>
#include <QString>

// A request body of form fields, name=value joined by "&".
//
// Every value is percent-encoded as application/x-www-form-urlencoded
// wants it, so that an SSID or pass phrase holding "&", "=", "+" or "%"
// cannot change what the request says. Letters, digits, "-", "_", "." and
// "~" need no encoding and travel as they are.
class TQFormBody
{
public:
    TQFormBody &add(const QString &name, const QString &value);
    TQFormBody &add(const QString &name, int value);
    // Appends another body's fields after this one's.
    TQFormBody &append(const TQFormBody &other);

    bool isEmpty() const { return m_fields.isEmpty(); }
    QString encoded() const;

    static QString encode(const QString &value);
    // A body as text for the log: the value of every field whose name
    // begins with "password" is replaced by asterisks.
    static QString masked(const QString &body);

private:
    QList<QPair<QString, QString>> m_fields;
};
