/*
 * Converts between QString and the UTF-16LE bytes of the wire. The readers share decode() and
 * differ in what they do with NUL characters: drop them, stop at the first, or split there.
 */
#include "protocol/commands/payload.h"

QByteArray TQPayload::text(const QString &value)
{
    QByteArray out;
    out.resize(value.size() * 2);
    qToLittleEndian<char16_t>(value.utf16(), value.size(), out.data());
    return out;
}

QByteArray TQPayload::textZ(const QString &value)
{
    QByteArray out = text(value);
    out.append(2, '\0');
    return out;
}

static QString decode(QByteArrayView bytes)
{
    // The division drops an odd last byte: 7 bytes give 3 units.
    const qsizetype units = bytes.size() / 2;
    if (units == 0)
        return QString(); // an empty payload may come without any buffer
    QString out(units, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(bytes.data(), units, out.data());
    return out;
}

QString TQPayload::readText(QByteArrayView bytes)
{
    QString out = decode(bytes);
    out.remove(QChar(0));
    return out;
}

QString TQPayload::readTextToNul(QByteArrayView bytes)
{
    const QString all = decode(bytes);
    const qsizetype nul = all.indexOf(QChar(0));
    return nul < 0 ? all : all.left(nul);
}

QStringList TQPayload::fields(QByteArrayView bytes)
{
    QString all = decode(bytes);
    // Removes one NUL only, so an empty last field survives: "a\0\0" gives "a" and an empty text.
    if (all.endsWith(QChar(0)))
        all.chop(1);
    // split() would turn an empty text into one empty field instead of none.
    if (all.isEmpty())
        return {};
    return all.split(QChar(0));
}
