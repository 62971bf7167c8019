/*
 * Narrows the general member selection dialog to members whose software type is the server, for
 * choosing multicast targets.
 */
#include "ui/multicast/multicastmemberselection.h"

#include "core/memberinfo.h"
#include "members/multicastsender.h"

TQMulticastMemberSelectionWindowController::TQMulticastMemberSelectionWindowController(QWidget *parent)
    : TQMemberSelectionWindow(QStringLiteral("MulticastMemberSelectionWindow"), tr("一斉送信先の選択"), parent)
{
    // Called from this constructor because during the base's one a virtual call would not yet
    // reach this offers().
    windowDidLoad();
}

bool TQMulticastMemberSelectionWindowController::offers(const TQMemberInfo &member) const
{
    return member.softType() == TQSoftType::Server;
}
