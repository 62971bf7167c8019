#pragma once

#include <QHash>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

// The sharing server: listens on the sharing port and serves several
// connections at once, each on one of a bounded set of worker threads, and
// hands each connection's packets to the handler chosen from its first
// packet.
//
// Fairness: one peer address has at most perPeer conversations served at
// once; its further connections are accepted and wait, in the order they
// came, until one of its own ends. A peer therefore sees a busy server as a
// slow answer, as it did from a server that serves one connection at a time,
// never as a refused connection. Every conversation has a time limit of its
// own, so a peer that trickles bytes holds only its own worker, and only
// for a bounded time.
//
// The defaults: a member copying over a Wi-Fi link keeps several
// conversations in flight, each moving one 64 KiB packet per round trip. A
// 256 MiB fetch through bench/wifi.sh's delay line at a 5 ms round trip,
// eight conversations in flight, came at 32.9 MB/s with 4 served at once
// and 34.2 MB/s with 8 (a plain stream: 37.5 MB/s). So one member has 8
// served at once, and the 32 workers serve 4 such members in full: one
// member never takes them all.
// A conversation holds at most one chunk of a piece it gets and 8 MiB of
// one it puts (TQGetFileHandler, TQPutFileHandler): 32 at once hold at
// most 256 MiB of pieces even when every peer is hostile (bench_servermemory:
// 32 gets of 64 MiB pieces at once peak at 22 MiB).
class TQServer
{
public:
    using Clock = std::chrono::steady_clock;

    // The limits of a server. The times are taken from the defaults below
    // scaled by TQConfig::ProtocolTimeoutScale, when the server starts.
    struct Limits
    {
        int workers = 32;         // conversations served at once
        int perPeer = 8;          // of these, from one peer address
        int queuedPerPeer = 64;   // accepted connections of one peer waiting
        int queued = 512;         // all waiting; beyond, the kernel's backlog holds them
        int packetMs = 0;         // one whole packet, from its first byte awaited
        int conversationMs = 0;   // one whole conversation, from its first packet awaited
    };

    TQServer() = default;
    ~TQServer(); // stops and joins the server's threads
    TQServer(const TQServer &) = delete;
    TQServer &operator=(const TQServer &) = delete;

    // Binds TQConfig::bindAddress() on port (callers pass
    // TQConfig::sharingPort(); 0 picks a free port, which port() then tells)
    // and starts accepting. Throws TQException "start server failed." when
    // the socket cannot be made, bound or listened on.
    void startWithPort(int port);
    // Ends the accept loop and every connection being served or waiting,
    // and waits for the server's threads.
    void stop();
    int port() const { return m_port; }

    // Limits for the next start (tests); times left at 0 take the defaults.
    void setLimits(const Limits &limits) { m_requested = limits; }
    const Limits &limits() const { return m_limits; }

    // Serves one accepted connection until it ends (the caller closes fd).
    // Runs on any connected stream socket, which is how the fuzzer drives it.
    // The peer counts as this computer only from 127.0.0.1 and as this
    // process's own user (TQPeerUser). The conversation ends at `deadline`
    // at the latest, and each packet must arrive within packetMs of being
    // awaited (0: only the receive time-outs bound it).
    static void serveConnection(int fd, const QString &fromIP, const std::atomic<bool> *stopFlag,
                                Clock::time_point deadline = Clock::time_point::max(), int packetMs = 0);

    // The time limits of an accepted connection; in use scaled by
    // TQConfig::ProtocolTimeoutScale.
    static constexpr int ReceiveTimeoutMs = 1000; // as specified: a silent peer is closed after it
    static constexpr int SendTimeoutMs = 10000;   // a peer that stops reading holds its worker no longer
    // A packet of the protocol is at most 64 KiB: even a link of 1 Mbit/s
    // brings it in half a second, and a member sends its next packet as soon
    // as it has read the reply.
    static constexpr int PacketLimitMs = 5000;
    // The longest conversations are long walks (the copy list sends one
    // request per entry: 200,000 entries at 3 ms each) and large pieces
    // over a poor link; ten minutes covers both by far and still frees the
    // worker of a peer that keeps a conversation going for ever.
    static constexpr int ConversationLimitMs = 600000;
    static int receiveTimeoutMs();
    static constexpr int ListenBacklog = 128;

private:
    struct Waiting
    {
        int fd = -1;
        quint32 peer = 0;
        QString fromIP;
    };

    void beginAccept();
    void work();
    // A waiting connection whose peer may be served now, taken from the
    // queue; false when there is none. With m_lock held.
    bool takeServable(Waiting &out);
    void closeWaiting();

    int serverSocket = -1;
    std::atomic<bool> stopFlag{false};
    int m_port = 0;
    Limits m_requested;
    Limits m_limits;
    std::thread m_thread; // the accept loop

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Waiting> m_waiting;          // accepted, in the order they came
    QHash<quint32, int> m_served;           // peer -> conversations being served
    QHash<quint32, int> m_queuedOf;         // peer -> its connections waiting
    std::set<int> m_servedSockets;          // woken by stop()
    std::vector<std::thread> m_workers;     // only the accept loop adds to it
    int m_idle = 0;
};
