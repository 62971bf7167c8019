#pragma once

#include "protocol/commandhandlerbase.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

// Chooses the handler of a connection from the command type of its first
// packet.
class TQCommandHandlerBuilder
{
public:
    // A handler for the packet's command type, or none: nothing is logged
    // when the packet does not begin with H and B; a type without a handler
    // logs "unknown command received.cmd:<type>".
    static std::unique_ptr<TQCommandHandlerBase> createHandler(const QByteArray &data,
                                                               const QString &ipAddress);

    // Tests serve their own handlers: when set, the factory is asked first
    // and a handler it makes is used (its type's catalogue text is logged as
    // for a built handler). An empty function removes it.
    using TestFactory =
        std::function<std::unique_ptr<TQCommandHandlerBase>(quint8 type, const QString &ipAddress)>;
    static void setTestFactory(TestFactory factory);
};
