#pragma once

#include "core/config.h"

#include "protocol/packet.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

// The calling side of one sharing command against one member: connects,
// sends the request the subclass builds and runs the phase conversation
// until the finish packet, handing every reply to the subclass.
//
// A synchronous command (waitUntilDone) converses inside begin(); an
// asynchronous one converses on a thread the command owns, and the caller
// polls isEnd() (or calls waitForEnd()). Destroying a command cancels and
// joins a conversation still running; a subclass whose members the
// conversation touches calls stopConversation() first in its own destructor,
// before those members are gone.
class TQCommandBase
{
public:
    TQCommandBase() = default;
    virtual ~TQCommandBase();
    TQCommandBase(const TQCommandBase &) = delete;
    TQCommandBase &operator=(const TQCommandBase &) = delete;

    // The time limits as specified; in use scaled by
    // TQConfig::ProtocolTimeoutScale (tests shorten them).
    static constexpr int ConnectTimeoutMs = 5000;
    static constexpr int SocketTimeoutMs = 10000;
    static int connectTimeoutMs() { return TQConfig::protocolTimeoutMs(ConnectTimeoutMs); }
    static int socketTimeoutMs() { return TQConfig::protocolTimeoutMs(SocketTimeoutMs); }
    // The whole of a conversation whose replies a member may stretch for
    // ever (a listing, a search, a folder count, each packet just in time):
    // TQConfig::ReplyTimeLimit, scaled like the limits above.
    static int totalTimeLimitMs();

    virtual void begin(const QString &ip, quint32 port);
    virtual bool connect();
    virtual void exec();
    // The first request. Base: an empty request (all fields zero).
    virtual bool doSubJob1(TQPacket &requestPacket);
    // An intermediate reply; false stops with "command sub job 2 error.".
    virtual bool doSubJob2(const TQPacket &responsePacket, TQPacket &requestPacket);
    // The final reply; false stops with "command sub job 3 error.".
    virtual bool doSubJob3(const TQPacket &responsePacket, TQPacket &requestPacket);
    // An error reply: its code byte (1 when the payload is not exactly one
    // byte) becomes lastError, and the next request is the finish packet.
    virtual bool doSubJob4(const TQPacket &responsePacket, TQPacket &requestPacket);
    // One more request sent before the replies to those in flight have
    // come: a subclass offers one only where it knows that many more
    // replies are still to come (the chunks of a piece or of a listing
    // once its size is known); false, the base: none now. The member still
    // reads and answers one request after the other, and sees the same
    // packets in the same order as from a caller that waits for each
    // reply; only the wait between them goes.
    virtual bool doSubJobAhead(TQPacket &requestPacket);
    virtual void end();
    virtual bool readData(char *buffer, qsizetype length, const std::atomic<bool> *cancel);
    // The same command once more on a new connection.
    virtual void redo();

    int lastError() const { return m_lastError; }
    // The member answered with an error reply: it is there and refused,
    // as against a member that could not be reached or stopped talking.
    bool refused() const { return m_refused; }
    bool cancel() const { return m_cancel; }
    bool isEnd() const { return m_isEnd; }
    // Asks a running conversation to stop; it ends with error 8. A
    // connection still being made is given up at once.
    void setCancel(bool value);
    // A flag of the caller's that, once set, stops every receive of this
    // command as its own cancel does (set before begin(); outlives it).
    void setStopFlag(const std::atomic<bool> *stop) { m_stop = stop; }
    // Blocks until an asynchronous conversation has ended.
    void waitForEnd();

    bool waitUntilDone() const { return m_waitUntilDone; }

    // On: every conversation, once ended, is a debug line of the log (the
    // member, the command, its result and how long it took). velmora-cli
    // --verbose turns it on.
    static void setTraceConversations(bool on);
    void setWaitUntilDone(bool value) { m_waitUntilDone = value; }
    // A limit on the whole conversation from begin() on, in milliseconds
    // (0: none, the default); once it has passed the conversation ends with
    // TQError::TimeLimit.
    void setTotalTimeLimit(int ms) { m_totalLimitMs = ms; }
    int totalTimeLimit() const { return m_totalLimitMs; }

    // Requests in flight at most: enough for a 64 KiB chunk to be on its
    // way for every round trip the link takes to fill (300 Mbit/s at 5 ms
    // holds some 190 KiB), few enough that a member's replies never wait
    // long in this side's receive buffer.
    static constexpr int MaxInFlight = 8;

protected:
    // Requests sent whose replies have not been read yet. Inside doSubJob2
    // the reply being handled no longer counts: a subclass that builds its
    // next request there leaves it alone while this is not 0 (a request
    // sent ahead stands for it, and nothing is sent).
    int requestsUnanswered() const { return m_unanswered; }
    // Cancels a running conversation, wakes its pending receive and joins it.
    void stopConversation();
    static void makeFinishPacket(TQPacket &requestPacket);
    void setLastError(int code) { m_lastError = code; }

    bool m_waitUntilDone = false;
    QString m_szIP;
    quint32 m_uPort = 0;
    QByteArray m_pBuf;
    QByteArray m_pRequestData; // kept until replaced, so a resent request stays valid
    int commandType = 0;

private:
    enum class Step { Next, Stop };
    // ahead: a request sent before the replies to those in flight, whose
    // failure is left to the reads that follow.
    bool sendRequest(const TQPacket &requestPacket, bool ahead = false);
    bool readReply(QByteArray &buffer);
    Step handleReply(const TQPacket &responsePacket, TQPacket &requestPacket);
    void closeSocket();
    void joinConversation();
    void traceConversation(int commandType);

    std::mutex m_sockLock; // sock is closed by the conversation, shut down by the destructor
    int sock = -1;
    bool m_connecting = false; // guarded by m_sockLock: sock is still a handshake
    std::atomic<bool> m_cancel{false};
    const std::atomic<bool> *m_stop = nullptr;
    std::atomic<int> m_lastError{0};
    std::atomic<bool> m_refused{false};
    std::atomic<bool> m_isEnd{false};
    int m_unanswered = 0; // conversation thread only
    int m_totalLimitMs = 0;
    std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::time_point::max();
    std::thread m_thread;
    std::chrono::steady_clock::time_point m_begun;
};
