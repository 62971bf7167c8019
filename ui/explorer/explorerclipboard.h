#pragma once

#include "boxes/filesystemitem.h"

#include <QMimeData>
#include <functional>

// Items on the clipboard and in drags: their records under the item
// record type, and for local items their paths as text/uri-list and
// x-special/gnome-copied-files, so a file manager pastes or takes them.
namespace TQExplorerClipboard {
// cut: the items move when pasted (the desktop's cut marks say so too).
QMimeData *mimeData(const TQFileSystemItemList &items, bool local, bool cut = false);
// True when the items were cut rather than copied.
bool isCut(const QMimeData *mime);
// The items a clipboard or a drop brings: the records when there are
// any, else one local item per local file URL (files from a file manager).
TQFileSystemItemList items(const QMimeData *mime);
bool hasRecords(const QMimeData *mime);
int recordCount(const QMimeData *mime);
QString firstRecordIp(const QMimeData *mime);
bool hasFiles(const QMimeData *mime);
} // namespace TQExplorerClipboard

// A member's items dragged out of the window: the records at once, and
// their files as text/uri-list only when the drop target asks for them;
// then they are fetched (through the copy window) into a private folder
// and the target gets those local copies.
class TQPromisedFilesMimeData : public QMimeData
{
    Q_OBJECT
public:
    using Fetch = std::function<QStringList(const TQFileSystemItemList &)>;
    TQPromisedFilesMimeData(const TQFileSystemItemList &items, Fetch fetch);

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    TQFileSystemItemList m_items;
    Fetch m_fetch;
    mutable bool m_fetched = false;
    mutable QStringList m_paths;
};
