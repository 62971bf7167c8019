#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file as a whole: the bytes go to a new file beside it
// (".<name>.<random>", created exclusively with the requested mode 0666 so
// the umask decides: data, never a program), which is synced and then renamed over the target.
// Readers see the old file or the new one, never a part of either; after a
// failure the temporary file is gone and the target untouched.
// Answers the empty text on success, else what went wrong.
QString writeFileAtomically(const QString &path, const QByteArray &contents);
