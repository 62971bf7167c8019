/*
 * Turns folder entries into a file-list document that can be taken out in chunks. add() packs each
 * tag or entry into one byte array and one record vector and adds its rendered length to the
 * total. next() later renders the same records in order, so the length promised before the first
 * chunk matches what is sent. That holds only if rendering stays a pure function of the record,
 * and if finish() comes before the total is read.
 */
#include "protocol/commands/fileliststream.h"

#include "boxes/fileoperationmanager.h"
#include "protocol/commands/folderentries.h"
#include "protocol/commands/payload.h"

#include <QFile>
#include <sys/stat.h>

TQFileListStream::TQFileListStream()
{
    add(Text, (TQFileListXml::declaration() + QStringLiteral("<file_list>")).toUtf8(), {});
}

void TQFileListStream::add(Kind kind, const QByteArray &name, const TQFileListEntry &facts)
{
    m_names.append(name);
    m_records.push_back(Record{facts.size, facts.ctime, facts.utime, quint32(m_names.size()), kind, facts.isDir});
    // The text is rendered here just to be measured, then dropped. QString counts UTF-16 units,
    // hence two bytes each: "</item>" adds 14.
    m_total += quint64(render(m_records.size() - 1).size()) * 2;
}

void TQFileListStream::addFolder(int dirfd, const QString &folder,
                                 const std::function<bool(const QString &path)> &keep)
{
    TQFolderReader reader(dirfd);
    struct statx stx{};
    while (const auto name = reader.next()) {
        // Offsets are 32-bit; a peer takes no listing of even a tenth of that.
        if (quint64(m_names.size()) + quint64(name->size()) >= 0xFFFFFFFFu)
            break;
        if (!TQFolderReader::isNameable(*name))
            continue;
        const QByteArray bytes = name->toByteArray();
        if (keep && !keep(TQFileOperationManager::joinPath(folder, QFile::decodeName(bytes))))
            continue;
        // An entry that vanished since the folder was read is left out.
        if (!reader.stat(bytes, stx))
            continue;
        // The facts carry no name, because add() stores the raw bytes beside them and render()
        // decodes those.
        TQFileListEntry facts = fileListEntryOf(QString(), stx);
        add(Item, bytes, facts);
    }
}

void TQFileListStream::openItem(const TQFileListEntry &entry) { add(ItemOpen, QFile::encodeName(entry.name), entry); }

void TQFileListStream::closeItem() { add(Text, QByteArrayLiteral("</item>"), {}); }

void TQFileListStream::finish()
{
    add(Text, QByteArrayLiteral("</file_list>"), {});
    m_records.shrink_to_fit();
    m_names.squeeze();
}

QString TQFileListStream::render(size_t index) const
{
    const Record &r = m_records[index];
    const quint32 begin = index == 0 ? 0 : m_records[index - 1].nameEnd;
    // Borrows the bytes in m_names without copying; both decoders below make their own copy, so
    // nothing returned points into the array.
    const QByteArray name = QByteArray::fromRawData(m_names.constData() + begin, qsizetype(r.nameEnd - begin));
    if (r.kind == Text)
        return QString::fromUtf8(name);
    TQFileListEntry e;
    e.name = QFile::decodeName(name);
    e.isDir = r.isDir;
    e.size = r.size;
    e.ctime = r.ctime;
    e.utime = r.utime;
    QString out;
    if (r.kind == ItemOpen)
        TQFileListXml::appendItemOpen(out, e);
    else
        TQFileListXml::appendItem(out, e, TQFileListXml::Form::Listing);
    return out;
}

QByteArray TQFileListStream::next(qsizetype maxBytes)
{
    while (m_pending.size() - m_pendingAt < maxBytes && m_nextRecord < m_records.size())
        m_pending += TQPayload::text(render(m_nextRecord++));
    const qsizetype n = qMin(maxBytes, m_pending.size() - m_pendingAt);
    QByteArray out = m_pending.mid(m_pendingAt, n);
    m_pendingAt += n;
    // Drops the sent front once it makes up half the buffer, so the remainder is not moved for
    // each small chunk. With 300 bytes pending, 100 sent leaves it alone, while 150 sent cuts it.
    if (m_pendingAt * 2 >= m_pending.size()) {
        m_pending.remove(0, m_pendingAt);
        m_pendingAt = 0;
    }
    m_sent += quint64(n);
    return out;
}
