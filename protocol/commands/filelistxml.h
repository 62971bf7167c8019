#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// One entry of a file-list or search-result document.
struct TQFileListEntry
{
    QString name;
    bool isDir = false;
    quint64 size = 0;  // as the file operations report it; all ones when unreadable
    quint64 ctime = 0; // wire times
    quint64 utime = 0;
    QString dir;       // search results only: the folder holding the match, "\" separators
};

// An entry as the reader gives it back.
struct TQFileListRecord
{
    QString name;
    int type = 2;      // 1 folder, 2 anything else
    qint64 size = 0;   // a value that does not fit reads as -1
    quint64 utime = 0;
    quint64 ctime = 0;
};

// The file-list and search-result documents: the writer builds the text
// that the handlers send; the reader takes the direct items of a file list.
//
// Names may hold any character a file system allows. Tab, line feed and
// carriage return are written as character references, because a parser
// would otherwise read them back as blanks; the other control characters
// cannot stand in XML at all and are written as U+FFFD, so that one odd
// name does not make the whole listing unreadable for the peer.
class TQFileListXml
{
public:
    enum class Form {
        Listing, // open and close tag, with "hidden" (folder listings)
        Created, // self-closing, no "hidden" (the create command's reply)
        Search,  // self-closing, no "hidden", with "dir"
    };

    static QString declaration() { return QStringLiteral("<?xml version=\"1.0\" ?>"); }
    static QString escape(const QString &value);

    static void appendItem(QString &out, const TQFileListEntry &entry, Form form);
    // A box of a box listing: the opening tag only; its entries and the
    // closing "</item>" follow.
    static void appendItemOpen(QString &out, const TQFileListEntry &entry);

    // A whole document of one form: listing and created in "file_list",
    // search in "search_result".
    static QString document(const QList<TQFileListEntry> &entries, Form form);

    // The direct items of "file_list", in document order; empty when the
    // text is not a file list.
    static QList<TQFileListRecord> read(const QString &text);
};
