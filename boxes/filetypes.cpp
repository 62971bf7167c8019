/*
 * Answers type names from paths, names or bare extensions, and turns a type name into a text or an
 * icon name. The extension form goes through the file name form, and iconOfPath chains typeOfPath
 * into iconOfType.
 */
#include "boxes/filetypes.h"

#include "boxes/fileoperationmanager.h"

#include <QMimeDatabase>
#include <QMimeType>

namespace TQFileTypes {

QString typeOfPath(const QString &path)
{
    // Asked first because the MIME lookup would follow the link and describe its target.
    if (TQFileOperationManager::isAlias(path))
        return QStringLiteral("inode/symlink");
    return QMimeDatabase().mimeTypeForFile(path).name();
}

QString typeOfFilename(const QString &fileName)
{
    return QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name();
}

QString typeOfExtension(const QString &extension)
{
    if (extension.isEmpty())
        return QStringLiteral("application/octet-stream");
    return typeOfFilename(QStringLiteral("x.") + extension);
}

QString kindOfType(const QString &type)
{
    const QMimeType mime = QMimeDatabase().mimeTypeForName(type);
    // A name the database does not know is returned unchanged as its own text.
    return mime.isValid() ? mime.comment() : type;
}

QString iconOfType(const QString &type)
{
    const QMimeType mime = QMimeDatabase().mimeTypeForName(type);
    return mime.isValid() ? mime.iconName() : QStringLiteral("application-octet-stream");
}

QString iconOfPath(const QString &path) { return iconOfType(typeOfPath(path)); }

} // namespace TQFileTypes
