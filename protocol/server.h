#pragma once

#include <QString>
#include <atomic>
#include <thread>

// The sharing server: listens on the sharing port and serves one connection
// at a time on a thread it owns, handing each connection's packets to the
// handler chosen from its first packet.
class TQServer
{
public:
    TQServer() = default;
    ~TQServer(); // stops and joins the server thread
    TQServer(const TQServer &) = delete;
    TQServer &operator=(const TQServer &) = delete;

    // Binds TQConfig::bindAddress() on port (callers pass
    // TQConfig::sharingPort(); 0 picks a free port, which port() then tells)
    // and starts accepting. Throws TQException "start server failed." when
    // the socket cannot be made, bound or listened on.
    void startWithPort(int port);
    // Ends the accept loop and any connection being served, and waits for
    // the server thread.
    void stop();
    int port() const { return m_port; }

    // Reads exactly length bytes of the connection being served.
    bool readData(char *buffer, qsizetype length, const std::atomic<bool> *cancel);

    // Serves one accepted connection until it ends (the caller closes fd).
    // Runs on any connected stream socket, which is how the fuzzer drives it.
    // The peer counts as this computer only from 127.0.0.1 and as this
    // process's own user (TQPeerUser).
    static void serveConnection(int fd, const QString &fromIP, const std::atomic<bool> *stopFlag);

    // The time limits of an accepted connection as specified; in use scaled
    // by TQConfig::ProtocolTimeoutScale.
    static constexpr int ReceiveTimeoutMs = 1000;
    static constexpr int SendTimeoutMs = 10000; // a peer that stops reading must not hold the one server thread forever
    static int receiveTimeoutMs();

private:
    void beginAccept();
    void serveAccepted(int fd);

    int serverSocket = -1;
    std::atomic<int> clientSocket{-1};
    std::atomic<bool> stopFlag{false};
    int m_port = 0;
    std::thread m_thread;
};
