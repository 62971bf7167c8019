#pragma once

#include <QString>

// Where a command-line argument points: "MEMBER:PATH" (or a bare "MEMBER"
// where a member alone is meant) names a member's path, written with "/" or
// with the protocol's "\" separators. MEMBER is an IPv4 address or a host
// name, which is looked up as scp looks up its hosts: a colon before any
// slash makes the argument a member's. Anything else is a path on this
// computer ("./a:b" for a local name holding a colon).
struct TQCliLocation
{
    QString member; // empty: this computer; otherwise the member's address
    QString path;   // member paths: "/"-separated, beginning with "/"
    QString error;  // set when the argument names a member that cannot be found
    QString given;  // the member as the user wrote it (an address or a host name)

    bool isMember() const { return !member.isEmpty(); }
    bool isValid() const { return error.isEmpty(); }

    static TQCliLocation parse(const QString &argument);
    // A member address alone: a dotted IPv4 address.
    static bool isAddress(const QString &text);
    // A member given by address or host name: its IPv4 address, or empty
    // with the reason in error.
    static QString resolveMember(const QString &text, QString *error = nullptr);
    static QString memberPath(const QString &path);
    QString text() const { return isMember() ? (given.isEmpty() ? member : given) + u':' + path : path; }
};
