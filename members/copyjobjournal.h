#pragma once

#include "members/copyjobpart.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <mutex>

// What a part left by a copy cut off holds for certain. Pieces travel
// several at once and a copy may end anywhere (a member gone, a computer
// switched off), so which pieces of a part are whole cannot be told from
// its bytes. Each piece that arrived whole is written down here, with its
// length and a digest of its bytes, and synced to the disk before the piece
// counts as done; the next copy of the same source trusts nothing else.
//
// The journal names what it is of (TQCopyPart::memberSourceIdentity or
// localSourceIdentity) and the piece size in its first record; a journal
// of anything else holds no pieces. A record cut off by a crash at the end
// is no record.
class TQCopyJournal
{
public:
    struct Record
    {
        quint32 index = 0;
        quint32 length = 0;
        QByteArray digest; // SHA-256 of the piece's bytes
    };

    TQCopyJournal() = default;
    ~TQCopyJournal();
    TQCopyJournal(const TQCopyJournal &) = delete;
    TQCopyJournal &operator=(const TQCopyJournal &) = delete;

    // Takes fd, a plain file of this user open for reading and writing.
    void attach(int fd, const QByteArray &identity, quint64 pieceSize);
    bool isOpen() const { return m_fd >= 0; }
    void close();

    // The records in the order written, when the journal is one of this
    // identity and piece size; none otherwise.
    QList<Record> records() const;
    // Begins the journal afresh with only these records, synced.
    bool restart(const QList<Record> &keep = {});
    // A piece that arrived whole, with the bytes it holds now: appended and
    // synced before this returns. Safe from several threads at once.
    bool note(quint64 offset, quint32 length, QByteArrayView bytes);

    static QByteArray digest(QByteArrayView bytes);
    // The bytes from the start of the file, in whole pieces, that the
    // records vouch for and the part still holds, below limit: each piece
    // must have a record of its full length whose digest its bytes (read
    // now) match. The count ends at the first piece without such a record
    // or whose bytes are not all there; a piece whose bytes differ from its
    // record was written by something other than the copy, and then
    // nothing of the part counts. used: the records of the pieces counted.
    static quint64 wholeBytes(const QList<Record> &records, quint64 pieceSize, quint64 fileSize, quint64 limit,
                              const TQCopyPart::ReadAt &read, QList<Record> *used = nullptr);

private:
    bool writeAll(QByteArrayView bytes, qint64 at);
    QByteArray header() const;

    int m_fd = -1;
    QByteArray m_identity;
    quint64 m_pieceSize = 0;
    std::mutex m_lock;
};
