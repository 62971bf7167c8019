#pragma once

#include <QtGlobal>

// Result codes of the sharing commands: carried in error replies by the
// serving side and used as lastError() by the calling side. The numbers are
// what every peer on the network understands; never renumber them.
namespace TQError {
inline constexpr quint8 None = 0;
inline constexpr quint8 Failed = 1;          // malformed request, failed operation, no connection
inline constexpr quint8 SendFailed = 2;      // calling side only
inline constexpr quint8 NotFound = 3;        // also every refused path
inline constexpr quint8 AccessFailed = 4;    // open, read, write or create failed
inline constexpr quint8 AlreadyExists = 5;
inline constexpr quint8 NotFolder = 7;
inline constexpr quint8 Cancelled = 8;       // calling side only
inline constexpr quint8 NotEmpty = 16;
inline constexpr quint8 OtherMember = 17;    // chat message addressed to someone else
inline constexpr quint8 NameTooLong = 18;
inline constexpr quint8 InUse = 19;          // only other peers send it
inline constexpr quint8 DiskFull = 20;
// Calling side only: the member did not finish within the conversation's
// total time limit (TQCommandBase::setTotalTimeLimit).
inline constexpr quint8 TimeLimit = 21;
// Calling side only: the member sent more than was asked for.
inline constexpr quint8 TooMuch = 22;
} // namespace TQError
