// File icons: the kind of each family of MIME types, the desktop theme's
// own icon when it has one, and an icon for every kind when there is no
// theme at all (an empty theme path), from the bundled fallback theme.
#include "ui/controls/fileicons.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMimeDatabase>
#include <QPixmap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct Row
{
    const char *name;
    bool directory, alias;
    TQFileIcons::Kind kind;
};

const Row rows[] = {
    {"notes.txt", false, false, TQFileIcons::Text},     {"main.cpp", false, false, TQFileIcons::Text},
    {"photo.JPG", false, false, TQFileIcons::Image},    {"logo.svg", false, false, TQFileIcons::Image},
    {"song.mp3", false, false, TQFileIcons::Audio},     {"clip.mp4", false, false, TQFileIcons::Video},
    {"backup.zip", false, false, TQFileIcons::Archive}, {"src.tar.gz", false, false, TQFileIcons::Archive},
    {"paper.pdf", false, false, TQFileIcons::Document}, {"letter.odt", false, false, TQFileIcons::Document},
    {"sheet.xlsx", false, false, TQFileIcons::Document}, {"blob.bin", false, false, TQFileIcons::File},
    {"no-extension", false, false, TQFileIcons::File},  {"Photos", true, false, TQFileIcons::Folder},
    {"link.txt", false, true, TQFileIcons::Alias},
};

TQFileIcons::Kind kindOf(const Row &r)
{
    if (r.alias)
        return TQFileIcons::Alias;
    QMimeDatabase db;
    return TQFileIcons::kindOf(r.directory ? db.mimeTypeForName(QStringLiteral("inode/directory"))
                                           : db.mimeTypeForFile(QLatin1String(r.name), QMimeDatabase::MatchExtension));
}

bool drawn(const QIcon &icon)
{
    const QPixmap p = icon.pixmap(32, 32);
    return !icon.isNull() && !p.isNull() && p.toImage().pixelColor(16, 20).alpha() > 0;
}
} // namespace

TEST(FileIcons, KindsOfMimeTypes)
{
    for (const Row &r : rows)
        EXPECT_EQ(kindOf(r), r.kind) << r.name;
}

TEST(FileIcons, EveryKindHasAnIconWithAnEmptyThemePath)
{
    QTemporaryDir empty;
    QIcon::setThemeSearchPaths({empty.path()});
    QIcon::setThemeName(QStringLiteral("no-such-theme"));
    QIcon::setFallbackThemeName(QStringLiteral("no-such-theme-either"));
    for (const Row &r : rows)
        EXPECT_TRUE(drawn(TQFileIcons::icon(QLatin1String(r.name), r.directory, r.alias))) << r.name;
    for (int k = TQFileIcons::Folder; k <= TQFileIcons::Alias; ++k)
        EXPECT_TRUE(drawn(TQFileIcons::bundled(TQFileIcons::Kind(k)))) << qPrintable(TQFileIcons::iconName(TQFileIcons::Kind(k)));
    // Installed as a theme, it answers names asked of the theme anywhere.
    TQFileIcons::installFallbackTheme();
    EXPECT_TRUE(drawn(QIcon::fromTheme(QStringLiteral("folder"))));
    EXPECT_TRUE(drawn(QIcon::fromTheme(QStringLiteral("x-office-document"))));
}

TEST(FileIcons, TheDesktopThemeComesFirst)
{
    // A desktop theme with its own icon for plain text and nothing else.
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("desk/scalable/mimetypes")));
    QFile index(root.filePath(QStringLiteral("desk/index.theme")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=desk\nDirectories=scalable/mimetypes\n\n"
                "[scalable/mimetypes]\nSize=32\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    index.close();
    QFile icon(root.filePath(QStringLiteral("desk/scalable/mimetypes/text-plain.svg")));
    ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
    icon.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32"><rect width="32" height="32" fill="red"/></svg>)");
    icon.close();
    QIcon::setThemeSearchPaths({root.path()});
    QIcon::setThemeName(QStringLiteral("desk"));

    const QIcon text = TQFileIcons::icon(QStringLiteral("notes.txt"), false);
    EXPECT_EQ(text.name(), QStringLiteral("text-plain"));
    EXPECT_EQ(text.pixmap(32, 32).toImage().pixelColor(16, 16), QColor(Qt::red));
    // What the theme lacks comes from the bundled icons.
    const QIcon image = TQFileIcons::icon(QStringLiteral("photo.png"), false);
    EXPECT_TRUE(drawn(image));
    EXPECT_NE(image.pixmap(32, 32).toImage().pixelColor(16, 16), QColor(Qt::red));
}
