#pragma once

#include "boxes/filesystemitem.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

// Reads a member's search-result document as it arrives, chunk by chunk,
// into remote items. What the member names is hostile: an entry is taken
// only when its name is one path component and its folder lies at or
// below the folder searched (each step of it one component too), so that
// no result leads anywhere the search was not asked to look.
class TQSearchResultReader
{
public:
    TQSearchResultReader(const QString &searchedFolder, const QString &ipAddress);

    // The next bytes of the UTF-16 text (any split, odd lengths included);
    // the items completed by them.
    TQFileSystemItemList feed(QByteArrayView bytes);
    // The whole text has arrived: false when it was not a well-formed
    // document (the items read so far stay valid).
    bool finish();
    // How many entries were left out as not asked for.
    int refused() const { return m_refused; }

    // One whole document at once (the explorer's search of one member).
    static TQFileSystemItemList read(const QString &document, const QString &searchedFolder,
                                     const QString &ipAddress);

private:
    TQFileSystemItemList readAvailable();
    TQFileSystemItemPtr itemOf(const QXmlStreamAttributes &a);

    QString m_top;
    QString m_ip;
    QXmlStreamReader m_xml;
    QByteArray m_carry; // half a UTF-16 code unit left from the last chunk
    int m_refused = 0;
};
