#pragma once

#include <QString>

// Where a command-line argument points: "ADDRESS:PATH" (or a bare
// "ADDRESS" where a member alone is meant) names a member's path, written
// with "/" or with the protocol's "\" separators; anything else is a path
// on this computer ("./a:b" for a local name holding a colon).
struct TQCliLocation
{
    QString member; // empty: this computer
    QString path;   // member paths: "/"-separated, beginning with "/"

    bool isMember() const { return !member.isEmpty(); }

    static TQCliLocation parse(const QString &argument);
    // A member address alone: a dotted IPv4 address.
    static bool isAddress(const QString &text);
    static QString memberPath(const QString &path);
    QString text() const { return isMember() ? member + u':' + path : path; }
};
