#pragma once

#include "ui/messages/memberselectionwindow.h"

// "MulticastMemberSelectionWindow": the online members that run the
// server software, the only ones with a receive-only box to send to.
class TQMulticastMemberSelectionWindowController : public TQMemberSelectionWindow
{
    Q_OBJECT
public:
    explicit TQMulticastMemberSelectionWindowController(QWidget *parent = nullptr);

    Members selectedIdList() const { return selectedMemberList(); }

protected:
    bool offers(const TQMemberInfo &member) const override;
};
