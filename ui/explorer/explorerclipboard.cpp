/*
 * Turns items into clipboard or drag data and reads them back. Outgoing data carries the item
 * records and, for local items, file URLs in the forms file managers read. Incoming data is taken
 * from the records when there are any and from local file URLs otherwise. The promised variant
 * advertises a URL list at once but runs its fetch callback only when a target first reads that
 * list.
 */
#include "ui/explorer/explorerclipboard.h"

#include <QUrl>

namespace {
const QString recordType = TQFileSystemItem::pasteboardType();
const QString gnomeType = QStringLiteral("x-special/gnome-copied-files");
const QString kdeCutType = QStringLiteral("application/x-kde-cutselection");
} // namespace

QMimeData *TQExplorerClipboard::mimeData(const TQFileSystemItemList &items, bool local, bool cut)
{
    auto *mime = new QMimeData;
    mime->setData(recordType, TQFileSystemItem::pasteboardData(items));
    // The cut state is written as the KDE marker here and, for local items, as the first word of
    // the GNOME list below; isCut understands either.
    if (cut)
        mime->setData(kdeCutType, QByteArrayLiteral("1"));
    if (local) {
        QList<QUrl> urls;
        QByteArray gnome(cut ? "cut" : "copy");
        for (const auto &item : items) {
            const QUrl url = QUrl::fromLocalFile(item->fullPath());
            urls << url;
            gnome += '\n' + url.toEncoded();
        }
        mime->setUrls(urls);
        mime->setData(gnomeType, gnome);
    }
    return mime;
}

bool TQExplorerClipboard::isCut(const QMimeData *mime)
{
    if (!mime)
        return false;
    // Where the KDE marker is present it decides alone; the GNOME list counts only without it.
    if (mime->hasFormat(kdeCutType))
        return mime->data(kdeCutType).startsWith('1');
    return mime->hasFormat(gnomeType) && mime->data(gnomeType).startsWith("cut\n");
}

bool TQExplorerClipboard::hasRecords(const QMimeData *mime)
{
    return mime && mime->hasFormat(recordType);
}

int TQExplorerClipboard::recordCount(const QMimeData *mime)
{
    return hasRecords(mime) ? int(TQFileSystemItem::itemsFromPasteboardData(mime->data(recordType)).size()) : 0;
}

QString TQExplorerClipboard::firstRecordIp(const QMimeData *mime)
{
    if (!hasRecords(mime))
        return {};
    const auto items = TQFileSystemItem::itemsFromPasteboardData(mime->data(recordType));
    return items.isEmpty() ? QString() : items.first()->ipAddress();
}

bool TQExplorerClipboard::hasFiles(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls())
        return false;
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            return true;
    return false;
}

TQFileSystemItemList TQExplorerClipboard::items(const QMimeData *mime)
{
    if (!mime)
        return {};
    // Local items are written both as records and as URLs, so reading both would bring every item
    // twice.
    if (hasRecords(mime))
        return TQFileSystemItem::itemsFromPasteboardData(mime->data(recordType));
    TQFileSystemItemList out;
    if (mime->hasUrls())
        for (const QUrl &url : mime->urls())
            if (url.isLocalFile() && !url.toLocalFile().isEmpty())
                out << TQFileSystemItem::create(url.toLocalFile());
    return out;
}

TQPromisedFilesMimeData::TQPromisedFilesMimeData(const TQFileSystemItemList &items, Fetch fetch)
    : m_items(items), m_fetch(std::move(fetch))
{
    setData(recordType, TQFileSystemItem::pasteboardData(items));
}

QStringList TQPromisedFilesMimeData::formats() const
{
    // The URL list is announced although nothing is stored for it yet; otherwise a target would
    // not ask for it and the fetch would not run.
    return {recordType, QStringLiteral("text/uri-list")};
}

bool TQPromisedFilesMimeData::hasFormat(const QString &mimeType) const
{
    return formats().contains(mimeType);
}

QVariant TQPromisedFilesMimeData::retrieveData(const QString &mimeType, QMetaType type) const
{
    if (mimeType != QLatin1String("text/uri-list"))
        return QMimeData::retrieveData(mimeType, type);
    // Asked once: a target that asks again gets the same copies.
    if (!m_fetched && m_fetch) {
        // Set before the callback runs: a request arriving during the fetch gets the still empty
        // list instead of starting a second fetch. A fetch that brought nothing is not repeated
        // either.
        m_fetched = true;
        m_paths = m_fetch(m_items);
    }
    QList<QVariant> urls;
    for (const QString &p : m_paths)
        urls << QUrl::fromLocalFile(p);
    return urls;
}
