#pragma once

#include <QtGlobal>

#include <map>

// Which pieces of one file are there whole, as they arrive in any order:
// the bytes from the start that follow each other without a gap (what a
// part cut off can be gone on from) and the bytes of every piece that
// arrived (what the progress shows).
class TQPieceArrivals
{
public:
    // Every byte below from is there already (kept by an earlier copy).
    explicit TQPieceArrivals(quint64 from = 0) : m_prefix(from) {}

    // The piece [offset, offset + length) is there whole. A piece told twice,
    // or one below the prefix, counts once.
    void arrived(quint64 offset, quint64 length);

    // Every byte below is there.
    quint64 prefix() const { return m_prefix; }
    // The bytes of the pieces told, beyond the ones there from the start.
    quint64 finished() const { return m_finished; }

private:
    std::map<quint64, quint64> m_beyond; // pieces past a gap: offset to end
    quint64 m_prefix;
    quint64 m_finished = 0;
};
