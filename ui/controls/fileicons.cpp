/*
 * Chooses an icon for a file in two steps: a MIME type is found from the name, then looked up in
 * the desktop theme with a bundled picture behind it. kindOf() reduces the many types to the few
 * kinds that have a bundled picture, and iconName() ties each kind to the name used both for the
 * resource path and for theme lookups. installFallbackTheme() registers the same bundled pictures
 * with Qt for lookups made elsewhere.
 */
#include "ui/controls/fileicons.h"

#include <QMimeDatabase>
#include <QStringList>

namespace {
const char *const bundledTheme = "velmora";

QString bundledPath(TQFileIcons::Kind kind)
{
    // Folder gives :/icons/velmora/scalable/places/folder.svg; the other kinds, Alias included,
    // are looked for under mimetypes.
    const char *context = kind == TQFileIcons::Folder ? "places" : "mimetypes";
    return QStringLiteral(":/icons/%1/scalable/%2/%3.svg")
        .arg(QLatin1String(bundledTheme), QLatin1String(context), TQFileIcons::iconName(kind));
}

bool isArchive(const QMimeType &type)
{
    static const char *const archives[] = {"application/zip", "application/x-tar", "application/gzip",
                                           "application/x-bzip", "application/x-bzip2", "application/x-xz",
                                           "application/x-7z-compressed", "application/vnd.rar", "application/x-rar",
                                           "application/x-compressed-tar", "application/zstd", "application/x-lzh-compressed",
                                           "application/x-archive", "application/x-cpio", "application/x-iso9660-image"};
    // inherits() also follows parent types, so a format built on zip matches without being listed.
    // That is why kindOf() must ask isDocument() first.
    for (const char *a : archives)
        if (type.inherits(QLatin1String(a)))
            return true;
    return type.genericIconName() == QLatin1String("package-x-generic");
}

bool isDocument(const QMimeType &type)
{
    const QString name = type.name();
    if (name == QLatin1String("application/pdf") || name == QLatin1String("application/rtf")
        || name.startsWith(QLatin1String("application/vnd.oasis.opendocument"))
        || name.startsWith(QLatin1String("application/vnd.openxmlformats-officedocument"))
        || name.startsWith(QLatin1String("application/vnd.ms-")) || name == QLatin1String("application/msword"))
        return true;
    // Catches office types not named above, as long as the MIME database gives them an office
    // group icon.
    const QString generic = type.genericIconName();
    return generic.startsWith(QLatin1String("x-office-"));
}
} // namespace

QString TQFileIcons::iconName(Kind kind)
{
    switch (kind) {
    case Folder:
        return QStringLiteral("folder");
    case Text:
        return QStringLiteral("text-x-generic");
    case Image:
        return QStringLiteral("image-x-generic");
    case Audio:
        return QStringLiteral("audio-x-generic");
    case Video:
        return QStringLiteral("video-x-generic");
    case Archive:
        return QStringLiteral("package-x-generic");
    case Document:
        return QStringLiteral("x-office-document");
    case Alias:
        return QStringLiteral("inode-symlink");
    // File shares the generic name with any value outside the enum.
    case File:
        break;
    }
    return QStringLiteral("application-x-generic");
}

QIcon TQFileIcons::bundled(Kind kind)
{
    // One slot per kind, filled on first use. The size relies on Alias being the last enumerator,
    // so a kind added after it would index past the end.
    static QIcon icons[Alias + 1];
    QIcon &icon = icons[kind];
    if (icon.isNull())
        icon = QIcon(bundledPath(kind));
    return icon;
}

TQFileIcons::Kind TQFileIcons::kindOf(const QMimeType &type)
{
    if (!type.isValid())
        return File;
    const QString name = type.name();
    if (name == QLatin1String("inode/directory"))
        return Folder;
    if (name == QLatin1String("inode/symlink"))
        return Alias;
    // Office documents are zip files inside: the document comes first.
    if (isDocument(type))
        return Document;
    if (isArchive(type))
        return Archive;
    if (name.startsWith(QLatin1String("image/")))
        return Image;
    if (name.startsWith(QLatin1String("audio/")))
        return Audio;
    if (name.startsWith(QLatin1String("video/")))
        return Video;
    // Comes last because inheriting from text/plain is broad: an SVG image descends from it
    // through XML but has already been returned as Image, while a shell script gets here and
    // counts as Text.
    if (name.startsWith(QLatin1String("text/")) || type.inherits(QStringLiteral("text/plain")))
        return Text;
    return File;
}

QIcon TQFileIcons::icon(const QMimeType &type)
{
    const Kind kind = kindOf(type);
    // The fallbacks are built from the inside out: the bundled icon backs the group icon, which in
    // turn backs the exact type's icon in the last line. An invalid type has no names to look up
    // and gets the bundled File icon.
    const QIcon fallback = bundled(kind);
    if (!type.isValid())
        return fallback;
    // The theme's own icon of the type, else of its group, else ours.
    QIcon icon = QIcon::fromTheme(type.genericIconName(), fallback);
    if (kind == Folder)
        icon = QIcon::fromTheme(QStringLiteral("folder"), fallback);
    return QIcon::fromTheme(type.iconName(), icon);
}

QIcon TQFileIcons::icon(const QString &fileName, bool isDirectory, bool isAlias)
{
    static const QMimeDatabase db;
    // The alias test precedes the directory test, so an alias to a folder is drawn as an alias.
    if (isAlias)
        return QIcon::fromTheme(iconName(Alias), bundled(Alias));
    if (isDirectory)
        return icon(db.mimeTypeForName(QStringLiteral("inode/directory")));
    // Only the extension is matched, so the file need not exist here: report.pdf becomes
    // application/pdf and so Document. An unknown extension gives the default binary type, which
    // ends up as File.
    return icon(db.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension));
}

void TQFileIcons::installFallbackTheme()
{
    QStringList paths = QIcon::themeSearchPaths();
    // The test keeps repeated calls from adding the path twice.
    if (!paths.contains(QStringLiteral(":/icons"))) {
        paths << QStringLiteral(":/icons");
        QIcon::setThemeSearchPaths(paths);
    }
    QIcon::setFallbackThemeName(QLatin1String(bundledTheme));
}
