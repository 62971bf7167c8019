#pragma once

#include "core/memberinfo.h"

#include <QList>
#include <functional>
#include <memory>

// The members this computer knows, for the layers below the member
// registry (the sharing server's handlers ask who is at a connection's
// address). The registry installs itself when it is first used; until then
// nobody is known.
class TQMemberDirectory
{
public:
    using Member = std::shared_ptr<const TQMemberInfo>;
    using Source = std::function<QList<Member>()>;

    static void install(Source source);
    // Copies of every known member, in the registry's order.
    static QList<Member> members();
};
