#pragma once

#include <QDateTime>
#include <QString>

// Local copies of members' files go into a folder of this user's own under
// the scratch directory (/var/tmp): "velmora-<uid>", mode 0700, which no
// other local user can enter, list or plant links in.
namespace TQScratchFolder {

// The folder, made when missing; empty when no private folder can be had
// (logged). A folder of that name that is not a real folder of this user
// is never used; a fresh one of a random name is made instead.
QString path();

// Reserves a new file "<yyyyMMddHHmmssSSS>.<extension>" in the folder,
// created exclusively; a name taken in the same millisecond moves on to
// the next millisecond. Empty on failure (logged).
QString reserveFile(const QString &extension, QDateTime now = QDateTime::currentDateTime());

} // namespace TQScratchFolder
