/*
 * Turns the notifications of the member registry, the box catalogue and the chat store into lines
 * of key=value fields. The constructor makes all the connections and the object keeps no state of
 * its own. Each connection has the object as its context, so the lines are printed on its thread
 * and stop when it is destroyed.
 */
#include "app/headlesswatch.h"

#include "app/headlessfrontend.h"
#include "boxes/boxmanager.h"
#include "boxes/boxnotifier.h"
#include "core/chatmsgmanager.h"
#include "core/chatnotifier.h"
#include "core/printable.h"
#include "members/membermanager.h"
#include "members/membernotifier.h"

namespace {

QString roleName(TQSoftType softType) { return softType == TQSoftType::Server ? QStringLiteral("server") : QStringLiteral("client"); }

// Both member lines share this layout, so a script can read added and changed members the same
// way. The texts that describe the member pass through tqPrintableLine() first.
QString memberLine(const QString &what, const TQMemberSnapshot &m)
{
    return QStringLiteral("%1 ip=%2 name=%3 role=%4 id=%5 online=%6")
        .arg(what, tqPrintableLine(m->memberIp()), tqPrintableLine(m->memberName()), roleName(m->softType()),
             tqPrintableLine(m->memberId()))
        .arg(m->online() ? 1 : 0);
}

void print(const QString &line) { TQAppHeadlessFrontEnd::print(line); }

} // namespace

TQHeadlessWatch::TQHeadlessWatch(std::function<void(const QString &)> openPane, QObject *parent) : QObject(parent)
{
    auto *members = TQMemberManager::notifier();
    // The callback is copied into the slot, so it lives as long as the connection.
    connect(members, &TQMemberRegistryNotifier::memberAdded, this, [openPane](const TQMemberSnapshot &m) {
        print(memberLine(QStringLiteral("member added"), m));
        // The callback may be empty, and a member without an address is still printed but opens no
        // pane.
        if (openPane && !m->memberIp().isEmpty())
            openPane(m->memberIp());
    });
    connect(members, &TQMemberRegistryNotifier::memberChanged, this,
            [](const TQMemberSnapshot &m) { print(memberLine(QStringLiteral("member changed"), m)); });
    // Only the ids arrive with a removal, so the line has no address or name; several ids are
    // joined by commas, as in ids=a,b.
    connect(members, &TQMemberRegistryNotifier::membersRemoved, this,
            [](const QStringList &ids) { print(QStringLiteral("members removed ids=%1").arg(ids.join(u','))); });

    auto *boxes = TQBoxManager::notifier();
    connect(boxes, &TQBoxCatalogueNotifier::boxAdded, this, [](const TQBoxInfo &b) {
        print(QStringLiteral("box added name=%1 published=%2").arg(b.name()).arg(b.open() == 1 ? 1 : 0));
    });
    connect(boxes, &TQBoxCatalogueNotifier::boxRemoved, this,
            [](const QString &name) { print(QStringLiteral("box removed name=%1").arg(name)); });
    connect(boxes, &TQBoxCatalogueNotifier::boxRenamed, this, [](const QString &from, const QString &to) {
        print(QStringLiteral("box renamed from=%1 to=%2").arg(from, to));
    });
    // Only an open value of 1 prints published=1; any other number prints 0.
    connect(boxes, &TQBoxCatalogueNotifier::boxPublishChanged, this, [](const QString &name, int open) {
        print(QStringLiteral("box published name=%1 published=%2").arg(name).arg(open == 1 ? 1 : 0));
    });

    // The user's own messages on the user's own terminal; what the other
    // member wrote is kept to one line with its control characters shown,
    // not obeyed.
    connect(TQChatMsgManager::notifier(), &TQChatNotifier::messageArrived, this,
            [](const QString &key, const TQChatMsg &msg) {
                // All five texts go into one arg() call, which fills the places in a single pass,
                // so a "%1" typed in a message stays as written.
                print(QStringLiteral("chat arrived key=%1 from=%2 name=%3 sent=%4 text=%5")
                          .arg(tqPrintableLine(key), tqPrintableLine(msg.fromPersonId),
                               tqPrintableLine(msg.fromPersonName), tqPrintableLine(msg.sendDate),
                               tqPrintableLine(msg.text)));
            });
}
