#include "core/connectionstate.h"

TQConnectionState *TQConnectionState::instance()
{
    // Never destroyed: threads may still report a change while the process
    // ends.
    static TQConnectionState *state = new TQConnectionState;
    return state;
}

bool TQConnectionState::set(bool v)
{
    if (m_connecting.exchange(v) == v)
        return false;
    if (v)
        ++m_begun;
    emit connectingChanged(v);
    return true;
}
