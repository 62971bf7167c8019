#pragma once

// Hostile members for the tests and benchmarks of the server's bounds: from
// loopback addresses of their own, each address keeps conversations that
// trickle a packet a byte at a time, conversations that send whole packets
// far apart, and connections that send nothing, and opens them again as
// fast as the server closes them.

#include "protocol/commands/requests.h"
#include "tests/protocol/peers.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace peers {

class Attack
{
public:
    struct Plan
    {
        int addresses = 9;          // 127.0.0.101, .102, ...
        int trickling = 0;          // conversations per address sending a byte every byteGap
        int spaced = 0;             // conversations per address sending a whole packet every packetGap
        int silent = 0;             // connections per address that send nothing
        std::chrono::milliseconds byteGap{500};
        std::chrono::milliseconds packetGap{900};
    };

    // target: the address the member listens on.
    Attack(int port, const Plan &plan, const QByteArray &target = "127.0.0.1")
        : m_port(port), m_target(target), m_plan(plan)
    {
        for (int a = 0; a < plan.addresses; ++a) {
            const QByteArray from = "127.0.0." + QByteArray::number(101 + a);
            for (int i = 0; i < plan.trickling; ++i)
                m_threads.emplace_back([this, from] { trickle(from); });
            for (int i = 0; i < plan.spaced; ++i)
                m_threads.emplace_back([this, from] { spaced(from); });
            if (plan.silent > 0)
                m_threads.emplace_back([this, from] { silent(from); });
        }
    }
    ~Attack() { stop(); }
    void stop()
    {
        m_going = false;
        for (std::thread &t : m_threads)
            if (t.joinable())
                t.join();
    }
    // Connections the attackers have opened so far.
    int connections() const { return m_connections; }

private:
    std::unique_ptr<RawClient> open(const QByteArray &from)
    {
        auto c = std::make_unique<RawClient>(m_port, m_target.constData(), from.constData());
        if (!c->connected()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return nullptr;
        }
        ++m_connections;
        return c;
    }
    // A listing request whose header announces a payload that never ends:
    // every byte comes well within the receive time-out.
    void trickle(const QByteArray &from)
    {
        const QByteArray bytes = header('H', 'B', 3, 1, 60000) + QByteArray(60000, 'x');
        while (m_going) {
            auto c = open(from);
            for (qsizetype k = 0; c && m_going && k < bytes.size(); ++k)
                if (!c->send(bytes.mid(k, 1)) || c->waitClosed(m_plan.byteGap))
                    break;
        }
    }
    // A listing, then a request for more every packetGap, for ever.
    void spaced(const QByteArray &from)
    {
        const QByteArray first = packet(3, 1, TQFileListRequest{1, QStringLiteral("\\")}.encode());
        while (m_going) {
            auto c = open(from);
            if (!c || !c->send(first))
                continue;
            QByteArray reply;
            while (m_going && c->readPacket(reply, std::chrono::seconds(5))) {
                if (c->waitClosed(m_plan.packetGap) || !c->send(packet(3, 2)))
                    break;
            }
        }
    }
    void silent(const QByteArray &from)
    {
        std::vector<std::unique_ptr<RawClient>> held(size_t(m_plan.silent));
        while (m_going) {
            for (auto &c : held) {
                if (c) {
                    pollfd p{c->fd(), POLLIN, 0};
                    char byte;
                    if (::poll(&p, 1, 0) > 0 && ::recv(c->fd(), &byte, 1, MSG_DONTWAIT) <= 0)
                        c.reset();
                }
                if (!c && m_going)
                    c = open(from);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    const int m_port;
    const QByteArray m_target;
    const Plan m_plan;
    std::atomic<bool> m_going{true};
    std::atomic<int> m_connections{0};
    std::vector<std::thread> m_threads;
};

} // namespace peers
