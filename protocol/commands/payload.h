#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <optional>

// The field encodings that every command's payload is made of: little-endian
// integers, UTF-16LE texts separated by NUL characters, and wire paths with
// "\" separators. Readers never look past the bytes they are given: a field
// that does not fit answers none.
class TQPayload
{
public:
    // Text as UTF-16LE, without and with a terminating NUL character.
    static QByteArray text(const QString &value);
    static QByteArray textZ(const QString &value);

    // A text field read from raw bytes: every NUL character is dropped and
    // an odd trailing byte (half a code unit) is ignored.
    static QString readText(QByteArrayView bytes);
    // The UTF-16 text up to its first NUL character (or the end).
    static QString readTextToNul(QByteArrayView bytes);

    // Text fields separated by single NUL characters. One terminating NUL
    // is optional: "a\0b\0" and "a\0b" are both two fields.
    static QStringList fields(QByteArrayView bytes);

    // A path as this computer writes it ("/") in the form the wire carries ("\").
    static QString toWirePath(const QString &path) { return QString(path).replace(u'/', u'\\'); }

    template<typename T>
    static void append(QByteArray &out, T value)
    {
        const T le = qToLittleEndian(value);
        out.append(reinterpret_cast<const char *>(&le), sizeof(T));
    }

    template<typename T>
    static std::optional<T> read(QByteArrayView bytes, qsizetype offset)
    {
        if (offset < 0 || bytes.size() < offset || bytes.size() - offset < qsizetype(sizeof(T)))
            return std::nullopt;
        return qFromLittleEndian<T>(bytes.data() + offset);
    }
};
