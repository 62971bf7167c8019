#include "members/copyjobwindow.h"

#include <algorithm>

TQCopyWindow::TQCopyWindow(int start, int max)
    : m_size(std::clamp(start, 1, std::max(1, max))), m_max(std::max(1, max)),
      m_ceiling(std::max(m_size, std::min(m_max, UntilConcurrent)))
{
}

void TQCopyWindow::completed(double amount, qint64 nowMs)
{
    if (m_roundStart < 0) {
        // The first transfer of a round only starts its clock: its own time
        // began before the round did.
        m_roundStart = nowMs;
        return;
    }
    m_roundAmount += amount;
    if (++m_inRound < m_size)
        return;
    const qint64 elapsed = std::max<qint64>(1, nowMs - m_roundStart);
    measured(m_roundAmount * 1000.0 / double(elapsed));
    m_inRound = 0;
    m_roundAmount = 0;
    m_roundStart = nowMs;
}

void TQCopyWindow::progressed(quint64 total, qint64 nowMs)
{
    if (m_roundStart < 0 || total < m_roundBase) {
        m_roundStart = nowMs;
        m_roundBase = total;
        return;
    }
    const qint64 elapsed = nowMs - m_roundStart;
    if (elapsed < RoundMs)
        return;
    measured(double(total - m_roundBase) * 1000.0 / double(elapsed));
    m_roundStart = nowMs;
    m_roundBase = total;
}

void TQCopyWindow::measured(double rate)
{
    if (rate > m_best * Growth) {
        // More than before: worth one more, also once settled (whatever
        // held the throughput down may have gone).
        m_best = rate;
        m_settled = false;
        m_grew = m_size < m_ceiling;
        m_size = std::min(m_size + 1, m_ceiling);
        return;
    }
    // The last step up brought nothing: back to where it did, unless the
    // member serves several conversations at once. There the one more only
    // shares the link with the others, and going back would trade a little
    // throughput for nothing whenever a round happens to measure a little
    // low.
    if (m_grew && !m_settled && m_size > 1 && m_ceiling < m_max)
        --m_size;
    m_grew = false;
    m_settled = true;
}

void TQCopyWindow::failed()
{
    m_size = std::max(1, m_size / 2);
    m_best = 0;
    m_grew = false;
    m_settled = false;
    m_inRound = 0;
    m_roundAmount = 0;
    m_roundStart = -1;
}
