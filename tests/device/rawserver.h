/*
 * One worker thread does all the serving, one connection at a time, while the owner only reads the
 * port and the recorded requests. The constructor binds and listens before it starts that thread,
 * so a client may connect as soon as the object exists. Each request is read, stored under the
 * mutex and answered, and then the connection is closed or held open. The wait loops poll an
 * atomic stop flag, which the destructor sets before it joins the thread.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <thread>

// A loopback TCP server that answers every connection with scripted bytes
// and records the raw requests, for the transport details that an HTTP
// server library would hide (header order, replies without status line,
// replies cut short).
class RawHttpServer
{
public:
    enum Ending { Close, Stall };

    RawHttpServer(QByteArray reply, Ending ending = Close) : m_reply(std::move(reply)), m_ending(ending)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays zero, so the kernel picks a free one, and getsockname reads it back
        // below.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::listen(m_listener, 8);
        socklen_t len = sizeof addr;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { run(); });
    }

    ~RawHttpServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }

    int port() const { return m_port; }

    QList<QByteArray> requests() const
    {
        QMutexLocker locker(&m_lock);
        return m_requests;
    }

private:
    bool readable(int fd, int ms) const
    {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }

    void run()
    {
        while (!m_stop) {
            if (!readable(m_listener, 20))
                continue;
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            serve(fd);
            ::close(fd);
        }
    }

    void serve(int fd)
    {
        const QByteArray request = readRequest(fd);
        {
            // Recorded before the reply is sent, so a client that has its answer will find its
            // request in requests().
            QMutexLocker locker(&m_lock);
            m_requests << request;
        }
        ::send(fd, m_reply.constData(), size_t(m_reply.size()), MSG_NOSIGNAL);
        while (m_ending == Stall && !m_stop) {
            if (readable(fd, 20)) {
                char c;
                if (::recv(fd, &c, 1, 0) <= 0)
                    break; // the client gave up
            }
        }
    }

    QByteArray readRequest(int fd)
    {
        QByteArray data;
        char buf[4096];
        while (!m_stop && readable(fd, 2000)) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            data.append(buf, n);
            const qsizetype end = data.indexOf("\r\n\r\n");
            // With the blank line found at offset 34 and a Content-Length of 5, reading goes on
            // until 34 + 4 + 5 = 43 bytes are there.
            if (end >= 0 && data.size() >= end + 4 + contentLength(data.left(end)))
                break;
        }
        return data;
    }

    static qsizetype contentLength(const QByteArray &head)
    {
        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes. The header name with its colon is 15 characters long.
        for (const QByteArray &line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                return line.mid(15).trimmed().toLongLong();
        return 0;
    }

    QByteArray m_reply;
    Ending m_ending;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable QMutex m_lock;
    QList<QByteArray> m_requests;
};
