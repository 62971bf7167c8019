#pragma once

#include <QString>

// Kind texts, icon names and type names of files, from the shared MIME
// database. Kind texts are the MIME comments in the user's language.
namespace TQFileTypes {

// The type of what is at a local path; a symbolic link is a link,
// whatever it points to.
QString typeOfPath(const QString &path);
// The type standing for a name's extension alone (nothing is read).
QString typeOfFilename(const QString &fileName);
QString typeOfExtension(const QString &extension);

QString kindOfType(const QString &type);
QString iconOfType(const QString &type);
QString iconOfPath(const QString &path);

} // namespace TQFileTypes
