#pragma once

#include <QHash>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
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
// once; its further connections are accepted and wait until one of its own
// ends. A peer therefore sees a busy server as a slow answer, as it did from
// a server that serves one connection at a time, never as a refused
// connection. The waiting connections are taken round-robin by address, not
// first come, so a few addresses that open many connections do not stand in
// front of everybody else; when the queue is full, a newcomer's connection
// takes the place of the oldest one of the address with the most waiting.
// Beyond the workers, a reserve of further workers serves only addresses
// that have no conversation served: a member that is not yet being served
// is answered at once even while a few other addresses hold every worker.
//
// What one conversation may cost: its first packet must be whole within
// firstPacketMs of its connection being accepted, every packet within
// packetMs, the whole conversation within conversationMs, and the time the
// server spends waiting for the peer is paced: a conversation starts with
// windowMs of waiting it may spend, earns packetCreditMs with every whole
// packet and the time its payload needs at bytesPerSecond, never holds more
// than windowMs, and is closed when it has spent it. A member answers each
// reply within a round trip and gains; a peer that trickles bytes, or whole
// packets far apart, spends its window within a few seconds.
//
// Each worker waits on a wake-up of its own: an accepted connection is
// handed to one idle worker, and a worker that ends a conversation takes the
// next servable connection itself, so no event wakes more than one thread.
//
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
        int reserved = 8;         // more workers for addresses with nothing served (at most workers / 4)
        int queuedPerPeer = 64;   // accepted connections of one peer waiting
        int queued = 512;         // all waiting
        int packetMs = 0;         // one whole packet, from its first byte awaited
        int conversationMs = 0;   // one whole conversation, from its first packet awaited
        int firstPacketMs = 0;    // the first whole packet, from the accept
        int windowMs = 0;         // the most waiting for the peer a conversation holds
        int packetCreditMs = 0;   // earned by each whole packet
        int bytesPerSecond = 32768; // a payload earns the time it needs at this rate
    };

    // The bounds of one conversation (serveConnection); the defaults bound
    // nothing but the receive time-outs.
    struct ConversationLimits
    {
        Clock::time_point end = Clock::time_point::max();           // the whole conversation
        Clock::time_point firstPacketBy = Clock::time_point::max(); // its first packet whole
        int packetMs = 0;       // each packet, from its first byte awaited
        int windowMs = 0;       // 0: no pacing; see the class comment
        int packetCreditMs = 0;
        int bytesPerSecond = 0;
        int receiveMs = 0;      // the receive time-out; 0: as configured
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
    // process's own user (TQPeerUser). The conversation is bounded by limits.
    static void serveConnection(int fd, const QString &fromIP, const std::atomic<bool> *stopFlag,
                                const ConversationLimits &limits);
    static void serveConnection(int fd, const QString &fromIP, const std::atomic<bool> *stopFlag);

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
    // A member sends its first packet right after connecting (a few hundred
    // bytes, one round trip); a connection that has not within two seconds
    // only holds a place.
    static constexpr int FirstPacketLimitMs = 2000;
    // The pace: a member that answers every reply within a quarter of a
    // second (a round trip of a poor Wi-Fi link) never runs short.
    static constexpr int WindowMs = 3000;
    static constexpr int PacketCreditMs = 250;
    static int receiveTimeoutMs();
    static constexpr int ListenBacklog = 128;

private:
    struct Waiting
    {
        int fd = -1;
        quint32 peer = 0;
        QString fromIP;
        Clock::time_point accepted;
    };
    struct Peer
    {
        int served = 0;
        std::deque<Waiting> waiting; // in the order they came
    };
    struct Worker
    {
        std::condition_variable wake;
        Waiting job;
        bool hasJob = false;
        std::thread thread;
    };

    void beginAccept();
    void work(Worker *me);
    // Queues an accepted connection (or refuses it); with m_lock held.
    void enqueue(Waiting w);
    // Hands servable connections to idle workers, starting workers while
    // there are fewer than the limits allow; with m_lock held.
    void dispatch();
    bool mayServe(const Peer &peer) const;
    // The next servable connection, round-robin by address, counted as
    // served; false when there is none. With m_lock held.
    bool takeServable(Waiting &out);
    void closeWaiting();

    int serverSocket = -1;
    // The send time-out (ms) and no-delay set on the listening socket,
    // which every accepted connection inherits (-1, false: not set there).
    int m_listenSendMs = -1;
    bool m_listenNoDelay = false;
    std::atomic<bool> stopFlag{false};
    int m_port = 0;
    Limits m_requested;
    Limits m_limits;
    std::thread m_thread; // the accept loop

    std::mutex m_lock;
    QHash<quint32, Peer> m_peers;                  // addresses with something served or waiting
    std::deque<quint32> m_turns;                   // addresses with connections waiting, next turn first
    int m_waitingCount = 0;
    int m_servedCount = 0;
    std::set<int> m_servedSockets;                 // woken by stop()
    std::vector<std::unique_ptr<Worker>> m_workers; // only the accept loop adds to it
    std::vector<Worker *> m_idle;                  // the last to become idle is woken first
};
