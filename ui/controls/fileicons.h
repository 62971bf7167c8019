#pragma once

#include <QIcon>
#include <QMimeType>
#include <QString>

// File icons as the desktop shows them: the icon of the file's MIME type
// from the desktop's icon theme, then the theme's icon of the type's group
// (text, image, ...), and when the theme has neither (or there is no theme
// at all) the icon of the kind from the theme bundled in the resources
// (":/icons/velmora", freedesktop names), so every file has an icon.
class TQFileIcons
{
public:
    enum Kind { Folder, File, Text, Image, Audio, Video, Archive, Document, Alias };

    // The icon of a file or folder by its name (the MIME type its name
    // suggests; the contents are not read, a member's files are not here).
    static QIcon icon(const QString &fileName, bool isDirectory, bool isAlias = false);
    static QIcon icon(const QMimeType &type);
    // The bundled icon of a kind, whatever theme the desktop has.
    static QIcon bundled(Kind kind);
    static Kind kindOf(const QMimeType &type);
    // The freedesktop icon name of a kind ("folder", "text-x-generic", ...).
    static QString iconName(Kind kind);

    // Puts the bundled theme where Qt looks for themes and makes it the
    // fallback theme, so icons asked of the theme by name anywhere in the
    // windows find it too. Idempotent.
    static void installFallbackTheme();
};
