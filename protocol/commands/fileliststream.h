#pragma once

#include "protocol/commands/filelistxml.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

// A file-list document that is sent in chunks without ever being held
// whole. The caller is told the document's byte length before the first
// chunk, so the entries are read (and their facts taken) once, when the
// request arrives, and kept packed: some 30 bytes and the name per entry,
// against the several hundred that an entry's UTF-16 text takes. The text
// is written from them as the chunks are asked for, the same bytes that
// TQFileListXml writes for the same entries.
class TQFileListStream
{
public:
    TQFileListStream();

    // The entries of the folder dirfd (opened by the access walk; read
    // through the descriptor, never by path), as the listing of a folder
    // gives them: every entry that exists when it is read, in the file
    // system's order. keep, when given, is asked with each entry's full
    // path (folder joined with its name).
    void addFolder(int dirfd, const QString &folder, const std::function<bool(const QString &path)> &keep = {});
    // A box of a box listing: its opening tag, then what is added up to
    // closeItem().
    void openItem(const TQFileListEntry &entry);
    void closeItem();
    // Ends the document; nothing is added after it.
    void finish();

    // The byte length of the whole UTF-16 document.
    quint64 totalBytes() const { return m_total; }
    quint64 position() const { return m_sent; }
    // The next at most maxBytes bytes of the document; empty at its end.
    QByteArray next(qsizetype maxBytes);

private:
    enum Kind : quint8 { Item, ItemOpen, ItemClose, Text };
    struct Record
    {
        quint64 size;
        quint64 ctime;
        quint64 utime;
        quint32 nameEnd; // in m_names; the name begins where the previous record's ended
        Kind kind;
        bool isDir;
    };

    void add(Kind kind, const QByteArray &name, const TQFileListEntry &facts);
    QString render(size_t index) const;

    std::vector<Record> m_records;
    QByteArray m_names; // UTF-8 (names as the file system holds them), or the literal text
    quint64 m_total = 0;
    quint64 m_sent = 0;
    size_t m_nextRecord = 0;
    QByteArray m_pending; // written, not yet sent
    qsizetype m_pendingAt = 0;
};
