// The pasteboard form of file items and the scratch path of a local copy.

#include "boxes/filesystemitem.h"

#include "boxes/scratchfolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

bool TQFileSystemItem::makeTmpPath()
{
    // Only the text after the last dot counts, and a dot in first place starts no extension:
    // "a.tar.gz" gives "gz", while ".profile" gives an empty one.
    const qsizetype dot = m_relativePath.lastIndexOf(u'.');
    const QString extension = dot > 0 ? m_relativePath.mid(dot + 1) : QString();
    // reserveFile has already created the file when it returns, so m_tmpPath names an existing
    // empty file. On failure m_tmpPath keeps its earlier value.
    const QString path = TQScratchFolder::reserveFile(extension);
    if (path.isEmpty())
        return false;
    m_tmpPath = path;
    return true;
}

QList<QMap<QString, QString>> TQFileSystemItem::pasteboardRecords(const TQFileSystemItemList &items)
{
    QList<QMap<QString, QString>> records;
    for (const auto &item : items) {
        QMap<QString, QString> record;
        record.insert(QStringLiteral("fullPath"), item->fullPath());
        // A local item gets no such key. Reading it back then yields an empty string, which is
        // what itemsFromPasteboardRecords hands to create().
        if (item->isRemote())
            record.insert(QStringLiteral("ipAddress"), item->ipAddress());
        record.insert(QStringLiteral("isDir"), item->isDir() ? QStringLiteral("1") : QStringLiteral("0"));
        record.insert(QStringLiteral("fileSize"), QString::number(item->fileSizeInt()));
        records << record;
    }
    return records;
}

TQFileSystemItemList TQFileSystemItem::itemsFromPasteboardRecords(
    const QList<QMap<QString, QString>> &records)
{
    TQFileSystemItemList items;
    for (const auto &record : records) {
        // A record without a path is skipped, so the result can be shorter than the input and
        // positions need not match.
        const QString path = record.value(QStringLiteral("fullPath"));
        if (path.isEmpty())
            continue;
        auto item = create(path, nullptr, record.value(QStringLiteral("ipAddress")));
        item->setIsDir(record.value(QStringLiteral("isDir")) == QLatin1String("1"));
        // Missing or malformed digits make toLongLong answer 0, so a bad size does not lose the
        // item.
        item->setFileSizeInt(record.value(QStringLiteral("fileSize")).toLongLong());
        items << item;
    }
    return items;
}

QByteArray TQFileSystemItem::pasteboardData(const TQFileSystemItemList &items)
{
    QJsonArray array;
    for (const auto &record : pasteboardRecords(items)) {
        QJsonObject object;
        for (auto it = record.begin(); it != record.end(); ++it)
            object.insert(it.key(), it.value());
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Pasteboard data may come from another program: anything that is not a
// list of records of strings is dropped rather than guessed at.
TQFileSystemItemList TQFileSystemItem::itemsFromPasteboardData(const QByteArray &data)
{
    QList<QMap<QString, QString>> records;
    // Bytes that are not JSON, or whose root is no array, give an empty array here and so an empty
    // item list.
    const QJsonArray array = QJsonDocument::fromJson(data).array();
    for (const QJsonValue &value : array) {
        QMap<QString, QString> record;
        // An element that is no object becomes an empty record, which itemsFromPasteboardRecords
        // then skips for want of a path.
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (it.value().isString())
                record.insert(it.key(), it.value().toString());
        records << record;
    }
    return itemsFromPasteboardRecords(records);
}
