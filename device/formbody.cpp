/*
 * Keeps fields in the order added, duplicates included, and joins them with their values encoded
 * but their names as given; masked() works on the finished text.
 */
#include "device/formbody.h"

#include <QStringList>

TQFormBody &TQFormBody::add(const QString &name, const QString &value)
{
    m_fields.append({name, value});
    return *this;
}

TQFormBody &TQFormBody::add(const QString &name, int value)
{
    return add(name, QString::number(value));
}

TQFormBody &TQFormBody::append(const TQFormBody &other)
{
    m_fields.append(other.m_fields);
    return *this;
}

QString TQFormBody::encoded() const
{
    QStringList parts;
    for (const auto &[name, value] : m_fields)
        parts << name + u'=' + encode(value);
    return parts.join(u'&');
}

QString TQFormBody::encode(const QString &value)
{
    // The default exclusions of toPercentEncoding are exactly the
    // unreserved characters.
    return QString::fromLatin1(value.toUtf8().toPercentEncoding());
}

QString TQFormBody::masked(const QString &body)
{
    QStringList parts = body.split(u'&');
    for (QString &part : parts) {
        // "ssid=a&password_1=b%26c" becomes "ssid=a&password_1=********". Splitting at "&" cannot
        // cut a password in two, because encode() has turned any "&" inside a value into %26.
        const qsizetype eq = part.indexOf(u'=');
        const QString name = eq < 0 ? part : part.left(eq);
        if (eq >= 0 && name.startsWith(QStringLiteral("password")))
            part = name + QStringLiteral("=********");
    }
    return parts.join(u'&');
}
