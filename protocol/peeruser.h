#pragma once

// Whether the other end of a connection belongs to this process's own user.
//
// An address says nothing about who connected: every local user can reach
// 127.0.0.1. For a TCP connection the kernel's socket diagnostics
// (NETLINK_SOCK_DIAG) name the owner of the peer's socket, looked up by the
// connection's addresses and ports; for a local socket pair the peer's
// credentials do. Anything that cannot be established counts as another
// user.
namespace TQPeerUser {

bool isOwnUser(int fd);

} // namespace TQPeerUser
