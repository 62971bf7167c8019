/*
 * Keeps pieces that lie past a gap in an ordered map until the growing prefix reaches and absorbs
 * them.
 */
#include "members/piecearrivals.h"

void TQPieceArrivals::arrived(quint64 offset, quint64 length)
{
    if (length == 0 || offset < m_prefix || !m_beyond.emplace(offset, offset + length).second)
        return;
    m_finished += length;
    // From prefix 0, [10, 20) waits; [0, 10) then lifts the prefix to 10 and on to 20.
    for (auto a = m_beyond.begin(); a != m_beyond.end() && a->first <= m_prefix; a = m_beyond.erase(a))
        m_prefix = qMax(m_prefix, a->second);
}
