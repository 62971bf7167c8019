#pragma once

#include <QtGlobal>

// How many conversations a copy keeps in flight with one member at once.
// It starts small, grows by one while each step up brings more throughput,
// and halves on an error. Once a step up brought none it stays; against a
// member not seen serving several conversations at once it steps back. A member
// that serves one connection at a time gains nothing from a second one, so
// against it the window settles low and the connections that wait their
// turn at its door stay few, well within its backlog and its time limits.
class TQCopyWindow
{
public:
    static constexpr int Start = 2;
    static constexpr int Max = 8;
    // Until the member shows that it serves several conversations at once,
    // no more than this: a member that serves one connection at a time
    // keeps the others in its backlog (5 here and in earlier software), and
    // a connection past that waits for the kernel's second try, seconds.
    static constexpr int UntilConcurrent = 4;
    // A round brings more only with this much more than the best one yet.
    static constexpr double Growth = 1.1;
    // Pieces of large files are weighed by the bytes that moved in rounds
    // of this length rather than by their ends: a 4 MiB piece takes half a
    // second at a round trip of 5 ms, and rounds of ends would keep the
    // window small for seconds. Long enough that the progress each piece
    // tells every 20 ms does not blur a step of one conversation.
    static constexpr qint64 RoundMs = 250;

    explicit TQCopyWindow(int start = Start, int max = Max);

    int size() const { return m_size; }

    // One transfer ended well: amount of work (bytes, or files) at
    // nowMs on a steady clock. Once as many have ended as the window is
    // wide, the round's throughput is weighed (measured()).
    void completed(double amount, qint64 nowMs);
    // The bytes moved so far by every transfer of the window together, at
    // nowMs: once RoundMs have passed since the round began, its throughput
    // is weighed (measured()).
    void progressed(quint64 total, qint64 nowMs);
    // The throughput of a round at the present size.
    void measured(double rate);
    // A transfer failed: half the window, and the throughput seen so far
    // no longer counts.
    void failed();
    // Two conversations were seen moving at the same moment: the member
    // serves several at once, and the window may grow to its maximum.
    void concurrentSeen() { m_ceiling = m_max; }
    int ceiling() const { return m_ceiling; }

private:
    int m_size;
    int m_max;
    int m_ceiling;
    double m_best = 0;
    bool m_grew = false;   // the last round stepped up
    bool m_settled = false;
    int m_inRound = 0;
    double m_roundAmount = 0;
    qint64 m_roundStart = -1;
    quint64 m_roundBase = 0; // progressed(): the total when the round began
};
