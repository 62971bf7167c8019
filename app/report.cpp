/*
 * Prints the state of a run as lines on standard output for a script to follow. After a successful
 * start-up, started() prints the ready line, the members and, on a server, the boxes, and then
 * connects the watchers that print later changes. attach() must come before the lifecycle emits
 * started, or the signal is missed. detach() ends the watchers and the connection to the
 * lifecycle, and main.cpp calls ended() after it for the last line.
 */
#include "app/report.h"

#include "boxes/boxmanager.h"
#include "boxes/boxnotifier.h"
#include "core/chatmsgmanager.h"
#include "core/chatnotifier.h"
#include "core/globaldata.h"
#include "core/memberinfo.h"
#include "core/printable.h"
#include "device/wifi/commonfunctions.h"
#include "members/membermanager.h"
#include "members/membernotifier.h"
#include "runtime/app.h"
#include "runtime/lifecycle.h"

#include <cstdio>

namespace {

// A type other than Server prints as client.
QString roleName(TQSoftType softType) { return softType == TQSoftType::Server ? QStringLiteral("server") : QStringLiteral("client"); }

QString memberLine(const QString &what, const TQMemberSnapshot &m)
{
    // One arg() call with several arguments fills the places in a single pass, so a member whose
    // name contains "%3" prints as it is. In chained calls a later value could land inside an
    // earlier one.
    return QStringLiteral("%1 ip=%2 name=%3 role=%4 id=%5 online=%6")
        .arg(what, tqPrintableLine(m->memberIp()), tqPrintableLine(m->memberName()), roleName(m->softType()),
             tqPrintableLine(m->memberId()), QString::number(m->online() ? 1 : 0));
}

void print(const QString &line) { TQAppReport::print(line); }

// Every change from the start-up on, as a line each, for as long as
// context lives.
void watchChanges(QObject *context)
{
    // context is the receiver of the connections below: deleting it cuts them all, and a signal
    // emitted in another thread is delivered in the thread context lives in.
    auto *members = TQMemberManager::notifier();
    QObject::connect(members, &TQMemberRegistryNotifier::memberAdded, context,
                     [](const TQMemberSnapshot &m) { print(memberLine(QStringLiteral("member added"), m)); });
    QObject::connect(members, &TQMemberRegistryNotifier::memberChanged, context,
                     [](const TQMemberSnapshot &m) { print(memberLine(QStringLiteral("member changed"), m)); });
    QObject::connect(members, &TQMemberRegistryNotifier::membersRemoved, context, [](const QStringList &ids) {
        // One line for the whole group: the ids 3 and 7 print as ids=3,7.
        print(QStringLiteral("members removed ids=%1").arg(ids.join(u',')));
    });

    auto *boxes = TQBoxManager::notifier();
    QObject::connect(boxes, &TQBoxCatalogueNotifier::boxAdded, context, [](const TQBoxInfo &b) {
        print(QStringLiteral("box added name=%1 published=%2").arg(b.name(), QString::number(b.open() == 1 ? 1 : 0)));
    });
    QObject::connect(boxes, &TQBoxCatalogueNotifier::boxRemoved, context,
                     [](const QString &name) { print(QStringLiteral("box removed name=%1").arg(name)); });
    QObject::connect(boxes, &TQBoxCatalogueNotifier::boxRenamed, context, [](const QString &from, const QString &to) {
        print(QStringLiteral("box renamed from=%1 to=%2").arg(from, to));
    });
    QObject::connect(boxes, &TQBoxCatalogueNotifier::boxPublishChanged, context, [](const QString &name, int open) {
        print(QStringLiteral("box published name=%1 published=%2").arg(name, QString::number(open == 1 ? 1 : 0)));
    });

    // The user's own messages on the user's own terminal; what the other
    // member wrote is kept to one line with its control characters shown,
    // not obeyed.
    QObject::connect(TQChatMsgManager::notifier(), &TQChatNotifier::messageArrived, context,
                     [](const QString &key, const TQChatMsg &msg) {
                         print(QStringLiteral("chat arrived key=%1 from=%2 name=%3 sent=%4 text=%5")
                                   .arg(tqPrintableLine(key), tqPrintableLine(msg.fromPersonId),
                                        tqPrintableLine(msg.fromPersonName), tqPrintableLine(msg.sendDate),
                                        tqPrintableLine(msg.text)));
                     });
}

} // namespace

TQAppReport::TQAppReport(QString front, QObject *parent) : QObject(parent), m_front(std::move(front))
{
}

TQAppReport::~TQAppReport() = default;

void TQAppReport::print(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    // Standard output is usually buffered in blocks when it goes to a pipe or file; without the
    // flush a script would get the lines late.
    std::fflush(stdout);
}

void TQAppReport::ended(int status)
{
    print(status == 0 ? QStringLiteral("ended") : QStringLiteral("ended without start-up"));
}

// The pointer is kept because started() reads the server's port through it, so the lifecycle has
// to live until detach().
void TQAppReport::attach(TQLifecycle &lifecycle)
{
    m_lifecycle = &lifecycle;
    connect(&lifecycle, &TQLifecycle::started, this, &TQAppReport::started);
}

void TQAppReport::detach()
{
    // Deleting the context object ends the watchers' connections. It is null when the start-up
    // failed or never finished, and reset() then does nothing.
    m_watch.reset();
    if (m_lifecycle)
        disconnect(m_lifecycle, nullptr, this, nullptr);
    m_lifecycle = nullptr;
}

void TQAppReport::started(bool ok)
{
    // A failed start-up gives this one line; m_watch is not made, so no change lines follow.
    if (!ok) {
        print(QStringLiteral("start-up failed"));
        return;
    }
    // What the main window shows once started.
    TQGlobalData *g = TQGlobalData::sharedManager();
    print(QStringLiteral("ready role=%1 gateway=%2 self=%3 port=%4 connection=%5 front=%6")
              .arg(roleName(g->softType()), g->gatewayIp(), g->listenIp(),
                   QString::number(m_lifecycle->core().serverPort()),
                   QString::number(tqValue(TQCommonFunctions::getConnectionMode())), m_front));
    // The members present now are listed before watchChanges() connects, so these lines come ahead
    // of the first "member added".
    for (const auto &m : TQMemberManager::findAll())
        print(QStringLiteral("member ip=%1 name=%2 role=%3 id=%4")
                  .arg(tqPrintableLine(m->memberIp()), tqPrintableLine(m->memberName()), roleName(m->softType()),
                       tqPrintableLine(m->memberId())));
    if (g->softType() == TQSoftType::Server)
        for (const auto &box : TQBoxManager::sharedManager()->list())
            print(QStringLiteral("box name=%1 published=%2").arg(box.name(), QString::number(box.open() ? 1 : 0)));
    m_watch = std::make_unique<QObject>();
    watchChanges(m_watch.get());
}
