#include "members/copyjobjournal.h"

#include "protocol/commands/filewrite.h"

#include <QCryptographicHash>
#include <QHash>
#include <QtEndian>

#include <cerrno>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char Magic[4] = {'V', 'M', 'J', '1'};
constexpr qsizetype DigestSize = 32;
constexpr qsizetype RecordSize = 8 + DigestSize;
// An identity is a few paths and numbers; anything longer is no journal of ours.
constexpr quint32 MaxIdentity = 64 * 1024;

} // namespace

TQCopyJournal::~TQCopyJournal() { close(); }

void TQCopyJournal::attach(int fd, const QByteArray &identity, quint64 pieceSize)
{
    close();
    m_fd = fd;
    m_identity = identity;
    m_pieceSize = pieceSize;
}

void TQCopyJournal::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

QByteArray TQCopyJournal::digest(QByteArrayView bytes)
{
    // libcrypto's SHA-256 uses the processor's SHA instructions: 1.7 GB/s
    // here against 0.2 GB/s of QCryptographicHash's, which held a loopback
    // copy of 512 MiB to a quarter of its speed.
    QByteArray out(DigestSize, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), size_t(bytes.size()), reinterpret_cast<unsigned char *>(out.data()), &length,
                   EVP_sha256(), nullptr)
            != 1
        || length != DigestSize)
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    return out;
}

QByteArray TQCopyJournal::header() const
{
    QByteArray h(Magic, 4);
    QByteArray numbers(8, '\0');
    qToLittleEndian<quint32>(quint32(m_pieceSize), numbers.data());
    qToLittleEndian<quint32>(quint32(m_identity.size()), numbers.data() + 4);
    return h + numbers + m_identity;
}

QList<TQCopyJournal::Record> TQCopyJournal::records() const
{
    QList<Record> out;
    struct stat st{};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return out;
    const QByteArray expected = header();
    // The identity is bounded, and so is what is read of the journal: a
    // record per piece of the largest file a piece index reaches.
    if (quint64(st.st_size) < quint64(expected.size())
        || quint64(st.st_size) > quint64(expected.size()) + quint64(RecordSize) * 0x100000000ull
        || quint32(m_identity.size()) > MaxIdentity)
        return out;
    QByteArray head(expected.size(), Qt::Uninitialized);
    if (::pread(m_fd, head.data(), size_t(head.size()), 0) != head.size() || head != expected)
        return out;
    const qint64 body = qint64(st.st_size) - expected.size();
    const qint64 count = body / RecordSize;
    QByteArray buffer(qsizetype(qMin<qint64>(count, 4096) * RecordSize), Qt::Uninitialized);
    for (qint64 done = 0; done < count;) {
        const qint64 n = qMin<qint64>(count - done, 4096);
        const qsizetype want = qsizetype(n * RecordSize);
        if (::pread(m_fd, buffer.data(), size_t(want), off_t(expected.size() + done * RecordSize)) != want)
            return out;
        for (qint64 i = 0; i < n; ++i) {
            const char *r = buffer.constData() + i * RecordSize;
            out.append({qFromLittleEndian<quint32>(r), qFromLittleEndian<quint32>(r + 4), QByteArray(r + 8, DigestSize)});
        }
        done += n;
    }
    return out;
}

bool TQCopyJournal::writeAll(QByteArrayView bytes, qint64 at)
{
    return TQFileWrite::writeAt(m_fd, bytes.data(), bytes.size(), quint64(at));
}

bool TQCopyJournal::restart(const QList<Record> &keep)
{
    std::lock_guard locker(m_lock);
    if (m_fd < 0 || ::ftruncate(m_fd, 0) != 0)
        return false;
    QByteArray all = header();
    for (const Record &r : keep) {
        QByteArray numbers(8, '\0');
        qToLittleEndian<quint32>(r.index, numbers.data());
        qToLittleEndian<quint32>(r.length, numbers.data() + 4);
        all += numbers + r.digest.left(DigestSize).leftJustified(DigestSize, '\0');
    }
    return writeAll(all, 0) && ::fdatasync(m_fd) == 0;
}

bool TQCopyJournal::note(quint64 offset, quint32 length, QByteArrayView bytes)
{
    if (m_pieceSize == 0 || offset % m_pieceSize != 0 || qsizetype(length) != bytes.size())
        return false;
    QByteArray record(8, '\0');
    qToLittleEndian<quint32>(quint32(offset / m_pieceSize), record.data());
    qToLittleEndian<quint32>(length, record.data() + 4);
    record += digest(bytes);
    std::lock_guard locker(m_lock);
    struct stat st{};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return false;
    // Behind the last whole record: a record cut off by a crash is overwritten.
    const qint64 headSize = header().size();
    const qint64 end = st.st_size < headSize ? -1 : headSize + (st.st_size - headSize) / RecordSize * RecordSize;
    return end >= 0 && writeAll(record, end) && ::fdatasync(m_fd) == 0;
}

quint64 TQCopyJournal::wholeBytes(const QList<Record> &records, quint64 pieceSize, quint64 fileSize, quint64 limit,
                                  const TQCopyPart::ReadAt &read, QList<Record> *used)
{
    if (pieceSize == 0)
        return 0;
    // A piece written twice (sent again after a resume) counts as last written.
    QHash<quint32, Record> byIndex;
    for (const Record &r : records)
        byIndex.insert(r.index, r);
    QList<Record> counted;
    quint64 whole = 0;
    for (quint32 index = 0; whole < limit && whole < fileSize; ++index) {
        const auto found = byIndex.constFind(index);
        const quint64 length = qMin(pieceSize, fileSize - whole);
        if (found == byIndex.constEnd() || found->length != length || whole + length > limit)
            break;
        QByteArray bytes;
        if (!read(whole, quint32(length), bytes) || quint64(bytes.size()) != length)
            break;
        if (digest(bytes) != found->digest)
            return 0;
        counted.append(*found);
        whole += length;
        if (length < pieceSize)
            break;
    }
    if (used)
        *used = counted;
    return whole;
}
