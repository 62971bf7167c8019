#pragma once

#include <QtGlobal>

// The colour indexes of the panes, their tabs and box bars: the colours a
// member may choose come first (TQPaneColors offers them), then the grey
// of a pane whose member went quiet.
struct TQPaneColorIndex
{
    static constexpr int Chosen = 7; // 0 to Chosen - 1
    static constexpr int MemberGone = Chosen;
    // Any index brought into 0 to MemberGone.
    static constexpr int bounded(int index) { return qBound(0, index, MemberGone); }
};
