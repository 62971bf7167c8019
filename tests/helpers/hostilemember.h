#pragma once

// A member that answers as a test decides: a listening socket on a loopback
// address that speaks the sharing packets itself (no part of the server),
// so that its listings may name anything and its files may hold anything.
// It serves the file list (3) and get file (1), one connection after the
// other as the real server does, from scripts the test gives; a listing is
// made when it is asked for, so a tree may be endless. A test may answer
// any other command itself (other()), and may have listings trickle in
// for ever (trickle()); with a searcher it answers the search (11) with
// whatever document the test writes.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class HostileMember
{
public:
    struct Entry
    {
        QString name; // written into the listing as it is (only & < " escaped)
        bool folder = false;
        qint64 size = 0;
        quint64 utime = 0; // wire time
        bool raw = false;  // the name goes into the document unescaped
    };
    // The entries of a folder ("/" separators), or none for error 3.
    using Lister = std::function<std::optional<QList<Entry>>(const QString &folder)>;
    // The bytes of a file from offset, at most length; none for error 4.
    using Reader = std::function<std::optional<QByteArray>(const QString &path, quint64 offset, quint32 length)>;

    // The search-result document for a folder and condition ("/"
    // separators), or none for error 3. It runs on the member's thread: a
    // searcher that sleeps makes a slow member.
    using Searcher = std::function<std::optional<QString>(const QString &folder, const QString &condition)>;
    // Answers a command that is neither 3 nor 1 (cmd, the phase-1 payload)
    // on fd, with reply() and readPacket(); false: error 1 is sent.
    using Other = std::function<bool(int fd, quint8 cmd, const QByteArray &payload)>;

    HostileMember(const char *address, Lister lister, Reader reader, Other other = {})
        : m_address(QString::fromLatin1(address)), m_lister(std::move(lister)), m_reader(std::move(reader)),
          m_other(std::move(other))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &a.sin_addr);
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listen, 16) != 0)
            return;
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~HostileMember()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listen);
    }

    // Before the first search arrives.
    void setSearcher(Searcher searcher)
    {
        std::lock_guard locker(m_lock);
        m_searcher = std::move(searcher);
    }
    // What it answers to member information (13) and a search (11): the
    // documents as given (none: error 1).
    void setMemberXml(const QString &xml)
    {
        std::lock_guard locker(m_lock);
        m_memberXml = xml;
    }
    void setSearchDocument(const QString &document)
    {
        std::lock_guard locker(m_lock);
        m_searchDocument = document;
    }

    QString address() const { return m_address; }
    int port() const { return m_port; }
    int listings() const { return m_listings; }
    QStringList fetched() const
    {
        std::lock_guard locker(m_lock);
        return m_fetched;
    }

    // Every listing from now on announces a long document and then sends
    // it two bytes at a time, one reply every everyMs, for as long as the
    // caller keeps asking.
    void trickle(int everyMs) { m_trickleMs = everyMs; }
    // Conversations of a listing that the caller gave up on (it closed the connection).
    int abandonedListings() const { return m_abandoned; }

    // For Other: one reply packet.
    static bool reply(int fd, quint8 cmd, quint8 phase, const QByteArray &payload = {})
    {
        return send(fd, packet(cmd, phase, payload));
    }
    static QByteArray wireText(const QString &s) { return utf16(s); }
    static QString pathText(QByteArrayView bytes) { return text(bytes); }

    // A listing document as a member writes it.
    static QString document(const QList<Entry> &entries)
    {
        QString out = QStringLiteral("<?xml version=\"1.0\" ?><file_list>");
        for (const Entry &e : entries) {
            QString name = e.name;
            // The ampersand goes first, or the one in a fresh "&lt;" would be escaped again.
            if (!e.raw)
                name.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;"))
                .replace(u'"', QStringLiteral("&quot;"));
            out += QStringLiteral("<item name=\"%1\" type=\"%2\" size=\"%3\" ctime=\"%4\" utime=\"%4\" atime=\"%4\" "
                                  "hidden=\"0\"></item>")
                       .arg(name, e.folder ? QStringLiteral("1") : QStringLiteral("2"))
                       .arg(e.size)
                       .arg(e.utime);
        }
        return out + QStringLiteral("</file_list>");
    }

private:
    // With the 8-byte header a full packet is 65536 bytes.
    static constexpr qsizetype Chunk = 65528;

    static QByteArray packet(quint8 cmd, quint8 phase, const QByteArray &payload = {})
    {
        QByteArray h(8, '\0');
        h[0] = 'H';
        h[1] = 'B';
        h[2] = char(cmd);
        h[3] = char(phase);
        qToLittleEndian<quint32>(quint32(payload.size()), h.data() + 4);
        return h + payload;
    }
    static bool readExactly(int fd, qsizetype n, QByteArray &out)
    {
        out.clear();
        while (out.size() < n) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                return false;
            char buf[65536];
            const ssize_t got = ::recv(fd, buf, size_t(std::min<qsizetype>(n - out.size(), sizeof buf)), 0);
            if (got <= 0)
                return false;
            out.append(buf, got);
        }
        return true;
    }
public:
    static bool readPacket(int fd, quint8 &cmd, quint8 &phase, QByteArray &payload)
    {
        QByteArray head;
        if (!readExactly(fd, 8, head) || head[0] != 'H' || head[1] != 'B')
            return false;
        cmd = quint8(head[2]);
        phase = quint8(head[3]);
        return readExactly(fd, qFromLittleEndian<quint32>(head.constData() + 4), payload);
    }

private:
    static bool send(int fd, const QByteArray &bytes)
    {
        return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    static QString text(QByteArrayView bytes)
    {
        QString s(bytes.size() / 2, Qt::Uninitialized);
        qFromLittleEndian<char16_t>(bytes.data(), s.size(), s.data());
        while (s.endsWith(QChar(0)))
            s.chop(1);
        return s.replace(u'\\', u'/');
    }
    static QByteArray utf16(const QString &s)
    {
        QByteArray out(s.size() * 2, Qt::Uninitialized);
        qToLittleEndian<char16_t>(s.utf16(), s.size(), out.data());
        return out;
    }

    void serve()
    {
        while (!m_stop) {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            converse(fd);
            ::close(fd);
        }
    }
    // Sends data in chunks, one for each phase-2 request, the last as phase 3.
    static void sendChunks(int fd, quint8 cmd, const QByteArray &data)
    {
        qsizetype pos = 0;
        for (;;) {
            quint8 c = 0, phase = 0;
            QByteArray payload;
            if (!readPacket(fd, c, phase, payload) || phase != 2)
                return;
            const bool last = pos + Chunk >= data.size();
            send(fd, packet(cmd, last ? 3 : 2, data.mid(pos, Chunk)));
            pos += Chunk;
            if (last)
                break;
        }
        // Requests sent ahead past the end get an empty last chunk each, as
        // from any member that answers every request, until the finish.
        quint8 c = 0, phase = 0;
        QByteArray next;
        while (readPacket(fd, c, phase, next) && phase == 2)
            send(fd, packet(cmd, 3));
    }
    void converse(int fd)
    {
        quint8 cmd = 0, phase = 0;
        QByteArray payload;
        if (!readPacket(fd, cmd, phase, payload) || phase != 1)
            return;
        if (cmd == 3 && payload.size() >= 1) {
            ++m_listings;
            const auto entries = m_lister(text(QByteArrayView(payload).sliced(1)));
            if (!entries) {
                send(fd, packet(cmd, 9, QByteArray(1, char(3))));
                return;
            }
            if (m_trickleMs > 0)
                return trickleListing(fd, cmd);
            const QByteArray doc = utf16(document(*entries));
            QByteArray total(8, '\0');
            qToLittleEndian<quint64>(quint64(doc.size()), total.data());
            send(fd, packet(cmd, 2, total));
            sendChunks(fd, cmd, doc);
        } else if (cmd == 11 && searcher()) {
            QString request(payload.size() / 2, Qt::Uninitialized);
            qFromLittleEndian<char16_t>(payload.constData(), request.size(), request.data());
            const QStringList fields = request.split(QChar(0));
            const auto doc = searcher()(QString(fields.value(0)).replace(u'\\', u'/'), fields.value(1));
            if (!doc) {
                send(fd, packet(cmd, 9, QByteArray(1, char(3))));
                return;
            }
            const QByteArray bytes = utf16(*doc);
            QByteArray total(8, '\0');
            qToLittleEndian<quint64>(quint64(bytes.size()), total.data());
            send(fd, packet(cmd, 2, total));
            sendChunks(fd, cmd, bytes);
        } else if (cmd == 1 && payload.size() >= 20) {
            const quint64 offset = qFromLittleEndian<quint64>(payload.constData());
            const quint32 length = qFromLittleEndian<quint32>(payload.constData() + 8);
            const QString path = text(QByteArrayView(payload).sliced(20));
            {
                std::lock_guard locker(m_lock);
                m_fetched << QStringLiteral("%1@%2+%3").arg(path).arg(offset).arg(length);
            }
            const auto bytes = m_reader(path, offset, length);
            if (!bytes) {
                send(fd, packet(cmd, 9, QByteArray(1, char(4))));
                return;
            }
            send(fd, packet(cmd, 2));
            sendChunks(fd, cmd, bytes->left(length));
        } else if (m_other && m_other(fd, cmd, payload)) {
            // The test answered it.
        } else if (cmd == 13 || cmd == 11) {
            std::optional<QString> document;
            {
                std::lock_guard locker(m_lock);
                document = cmd == 13 ? m_memberXml : m_searchDocument;
            }
            if (!document) {
                send(fd, packet(cmd, 9, QByteArray(1, char(1))));
            } else if (cmd == 13) {
                send(fd, packet(cmd, 3, utf16(*document)));
                quint8 c = 0, phase = 0;
                QByteArray finish;
                readPacket(fd, c, phase, finish);
            } else {
                const QByteArray doc = utf16(*document);
                QByteArray total(8, '\0');
                qToLittleEndian<quint64>(quint64(doc.size()), total.data());
                send(fd, packet(cmd, 2, total));
                sendChunks(fd, cmd, doc);
            }
        } else {
            send(fd, packet(cmd, 9, QByteArray(1, char(1))));
        }
    }
    void trickleListing(int fd, quint8 cmd)
    {
        QByteArray total(8, '\0');
        qToLittleEndian<quint64>(quint64(1) << 27, total.data());
        send(fd, packet(cmd, 2, total));
        const QByteArray head = utf16(QStringLiteral("<?xml version=\"1.0\" ?><file_list>"));
        for (qsizetype pos = 0; !m_stop; pos += 2) {
            quint8 c = 0, phase = 0;
            QByteArray payload;
            if (!readPacket(fd, c, phase, payload) || phase != 2) {
                ++m_abandoned;
                return;
            }
            ::usleep(useconds_t(m_trickleMs) * 1000);
            // The declaration, then spaces: a document that never ends.
            send(fd, packet(cmd, 2, pos < head.size() ? head.mid(pos, 2) : utf16(QStringLiteral(" "))));
        }
    }

    Searcher searcher() const
    {
        std::lock_guard locker(m_lock);
        return m_searcher;
    }

    QString m_address;
    Lister m_lister;
    Searcher m_searcher;
    Reader m_reader;
    Other m_other;
    std::atomic<int> m_trickleMs{0};
    std::atomic<int> m_abandoned{0};
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_listings{0};
    mutable std::mutex m_lock;
    QStringList m_fetched;
    std::optional<QString> m_memberXml;
    std::optional<QString> m_searchDocument;
    std::thread m_thread;
};
