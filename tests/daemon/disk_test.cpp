// Erasing a partition the way velmorad does: zero it end to end, then a FAT
// file system named "NO NAME". A plain file stands in for the partition.

#include "daemon/diskops.h"
#include "tests/daemon/daemonfixture.h"

namespace {

class DiskFormat : public SandboxedTest
{
protected:
    QString image(qint64 size, char fill)
    {
        const QString path = pathIn(QStringLiteral("part.img"));
        writeFile(path, QByteArray(size, fill));
        return path;
    }
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(DiskFormat, ZeroesThenMakesAFatVolumeNamedNoName)
{
    const QString part = image(16 << 20, '\x5a');
    ASSERT_EQ(TQDiskOps::formatPartition(part, QStringLiteral("mkfs.vfat")), 0);
    const QByteArray data = readAll(part);
    ASSERT_EQ(data.size(), 16 << 20);
    EXPECT_EQ(data.mid(510, 2), QByteArray("\x55\xaa", 2));
    // FAT12/16 keep the volume label at 43, FAT32 at 71.
    EXPECT_TRUE(data.mid(43, 11) == "NO NAME    " || data.mid(71, 11) == "NO NAME    ");
    // Nothing of the old contents survives past the file system's own areas.
    EXPECT_FALSE(data.mid(8 << 20).contains('\x5a'));
}

TEST_F(DiskFormat, AnswersTheMakersExitStatusOrWhyItDidNotRun)
{
    const QString part = image(1 << 20, '\x01');
    EXPECT_EQ(TQDiskOps::formatPartition(part, QStringLiteral("false")), 1);
    EXPECT_EQ(readAll(part), QByteArray(1 << 20, '\0')); // zeroed before the maker ran
    EXPECT_EQ(TQDiskOps::formatPartition(part, pathIn(QStringLiteral("no-such-mkfs"))), ENOENT);
    EXPECT_EQ(TQDiskOps::formatPartition(pathIn(QStringLiteral("missing.img")), QStringLiteral("mkfs.vfat")), ENOENT);
}

} // namespace
