/*
 * Owns a single descriptor, with -1 as the empty state. Ownership can move but not be copied, so
 * two holders do not close the same descriptor.
 */
#pragma once

#include <unistd.h>
#include <utility>

// One owned file descriptor, closed with its holder.
class TQFd
{
public:
    TQFd() = default;
    explicit TQFd(int fd) : m_fd(fd) {}
    ~TQFd() { reset(); }
    TQFd(TQFd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    TQFd &operator=(TQFd &&other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    TQFd(const TQFd &) = delete;
    TQFd &operator=(const TQFd &) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    explicit operator bool() const { return valid(); }
    // The caller must close what it gets.
    int release() { return std::exchange(m_fd, -1); }
    // fd must not be the descriptor already held, since that one is closed first.
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};
