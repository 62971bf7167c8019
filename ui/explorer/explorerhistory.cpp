#include "ui/explorer/explorerhistory.h"

void TQExplorerHistory::record(const Entry &left)
{
    m_back << left;
    m_next.clear();
}

bool TQExplorerHistory::back(const Entry &current, Entry &target)
{
    if (m_back.isEmpty())
        return false;
    target = m_back.takeLast();
    m_next << Entry{current.dir, target.box.isEmpty() ? QString() : current.box};
    return true;
}

bool TQExplorerHistory::next(const Entry &current, Entry &target)
{
    if (m_next.isEmpty())
        return false;
    target = m_next.takeLast();
    m_back << Entry{current.dir, target.box.isEmpty() ? QString() : current.box};
    return true;
}

void TQExplorerHistory::clear()
{
    m_back.clear();
    m_next.clear();
}

TQDropRule::Operation TQDropRule::operation(bool hasRecords, int recordCount, const QString &firstRecordIp,
                                            const QString &paneIp, bool ctrlOnly, bool shift)
{
    // Within one place a drop moves, Ctrl alone copies; between places
    // (and from other applications) the other way round.
    const Operation start = ctrlOnly ? Copy : Move;
    const Operation other = start == Copy ? Move : Copy;
    Operation op = other;
    if (hasRecords) {
        if (recordCount < 1)
            return Refused;
        op = firstRecordIp == paneIp ? start : other;
    }
    // Shift forces a move, as in the desktop's file managers.
    if (shift && !ctrlOnly)
        op = Move;
    return op;
}
