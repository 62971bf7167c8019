#pragma once

#include "protocol/packet.h"

#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <chrono>

// Blocking-style reads and writes on the sockets of the sharing protocol,
// shared by the server and the calling side.
namespace TQSocketIO {

// How a read of one packet part is bounded: at most `attempts` receives,
// each waiting at most `receiveTimeoutMs` for the missing bytes.
struct ReadLimits
{
    int receiveTimeoutMs = 1000;
    int attempts = 30;
    // The read fails once this passes, however the bytes trickle in.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    // A second cancel flag, the caller's caller's (a copy called off as the
    // application ends); looked at as the cancel flag is.
    const std::atomic<bool> *stop = nullptr;
};

// Reads exactly `length` bytes. Waits for data with poll, so bytes that are
// already there are taken at once; an attempt that sees no byte within the
// time-out, a receive error, a peer that closed the connection or a set
// cancel flag fails the read at once. An attempt that got some bytes but not
// all of them within its time-out counts against the limit; nothing is
// waited for past the deadline.
bool readExactly(int fd, char *buffer, qsizetype length, const std::atomic<bool> *cancel,
                 ReadLimits limits);

// Sends every byte (a peer that has gone is a failure, never a SIGPIPE).
bool sendAll(int fd, const char *data, qsizetype length);
inline bool sendAll(int fd, const QByteArray &bytes) { return sendAll(fd, bytes.constData(), bytes.size()); }
// Sends a packet's header and its payload (where it lies) in one gathered
// write, so a 64 KiB chunk is not first copied behind its header. A packet
// that announces a payload it does not point at goes out with zeros, as
// TQPacket::toStream builds it.
bool sendPacket(int fd, const TQPacket &packet);

// Sends small packets at once. Every packet of the protocol is written
// whole and then waits for the peer's answer, so holding a short tail back
// until the previous segment is acknowledged (Nagle) only adds a delayed
// ACK's wait to each exchange.
bool setNoDelay(int fd);

// SO_RCVTIMEO / SO_SNDTIMEO in milliseconds.
bool setReceiveTimeout(int fd, int ms);
bool setSendTimeout(int fd, int ms);

} // namespace TQSocketIO
