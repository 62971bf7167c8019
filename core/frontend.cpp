/*
 * Keeps the process-wide pointer to the front end in use and works out which button of an alert
 * Escape and Return press. instance() falls back on the headless object when none is installed, so
 * callers never receive null. The button rules build on one another: answers() lists the buttons
 * present, roleOf() gives their roles, backOutAnswer() searches that list and returnAnswer() may
 * fall back on its result. The other functions are the defaults for alerts, chat and the badge,
 * which log in place of a window.
 */
#include "core/frontend.h"

#include "core/log.h"

#include <atomic>

namespace {
std::atomic<TQFrontEnd *> current{nullptr};

// The answers given for a window that is never shown.
class TQClosingFrontEnd : public TQHeadlessFrontEnd
{
public:
    // Overridden because the inherited version runs the job; here it is ignored, so a dropped
    // window never starts a format.
    TQWindowAnswer formattingWindow(const std::function<TQWindowAnswer()> &) override
    {
        TQLog::info(QStringLiteral("window FormattingWindow not shown: nothing formatted"));
        return TQWindowAnswer::Cancel;
    }
};
} // namespace

TQFrontEnd::~TQFrontEnd()
{
    TQFrontEnd *self = this;
    // Clears the pointer only if it still names this object, so destroying a front end that was
    // already replaced leaves its successor installed. The exchange writes to its first argument
    // on failure, hence the local copy of this.
    current.compare_exchange_strong(self, nullptr);
}

TQFrontEnd *TQFrontEnd::headless()
{
    static TQHeadlessFrontEnd frontEnd;
    return &frontEnd;
}

TQFrontEnd *TQFrontEnd::closing()
{
    static TQClosingFrontEnd frontEnd;
    return &frontEnd;
}

TQFrontEnd *TQFrontEnd::instance()
{
    // Loaded once, so the test and the result use the same value even if another thread calls
    // setInstance() in between.
    TQFrontEnd *f = current.load();
    return f ? f : headless();
}

void TQFrontEnd::setInstance(TQFrontEnd *frontEnd)
{
    current.store(frontEnd);
}

QList<TQAlertAnswer> TQAlertRequest::answers() const
{
    // Counted even when defaultButton is empty, since that means the platform's own "OK" and not a
    // missing button.
    QList<TQAlertAnswer> out{TQAlertAnswer::Default};
    if (!alternateButton.isEmpty())
        out << TQAlertAnswer::Alternate;
    if (!otherButton.isEmpty())
        out << TQAlertAnswer::Other;
    return out;
}

TQAlertRequest::Role TQAlertRequest::roleOf(TQAlertAnswer answer) const
{
    switch (answer) {
    case TQAlertAnswer::Alternate:
        return alternateRole;
    case TQAlertAnswer::Other:
        return otherRole;
    default:
        return defaultRole;
    }
}

std::optional<TQAlertAnswer> TQAlertRequest::backOutAnswer() const
{
    const QList<TQAlertAnswer> shown = answers();
    // Searches only the buttons shown: otherRole is Reject by default even when there is no other
    // button. With roles Accept, Reject, Reject and all three shown, the result is Other; without
    // otherButton it is Alternate.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if (roleOf(*it) == Reject)
            return *it;
    if (shown.size() == 1 && defaultRole != Destructive)
        return shown.first();
    return std::nullopt;
}

std::optional<TQAlertAnswer> TQAlertRequest::returnAnswer() const
{
    // Example: a Destructive default beside a Reject alternate makes Return press Alternate; a
    // Destructive default alone gives nothing, so Return does nothing.
    if (defaultRole != Destructive)
        return TQAlertAnswer::Default;
    const auto backOut = backOutAnswer();
    if (backOut && roleOf(*backOut) != Destructive)
        return backOut;
    return std::nullopt;
}

QString TQHeadlessFrontEnd::describe(const TQAlertRequest &r)
{
    static const char *styles[] = {"warning", "information", "critical"};
    // style is a plain int, so a value outside the table, such as 3, is logged as "alert" and does
    // not index past its end.
    const char *style = (r.style >= 0 && r.style <= 2) ? styles[r.style] : "alert";
    QString text = QStringLiteral("%1 alert [%2] %3").arg(QLatin1String(style), r.title.shown(), r.message.shown());
    if (!r.informativeText.isEmpty())
        text += QStringLiteral(" -- ") + r.informativeText.shown();
    return text;
}

TQAlertAnswer TQHeadlessFrontEnd::alert(const TQAlertRequest &request)
{
    TQLog::info(describe(request));
    return TQAlertAnswer::Default;
}

TQChatWindowController *TQFrontEnd::newChatWindow(const QList<std::shared_ptr<TQMemberInfo>> &members,
                                                  const QString &chatKey)
{
    TQLog::info(QStringLiteral("message window for %1 (%2 members) not shown: no windows")
                    .arg(chatKey, QString::number(members.size())));
    return nullptr;
}

void TQFrontEnd::setBadgeText(const QString &text)
{
    TQLog::debug(QStringLiteral("badge: \"%1\"").arg(text));
}

TQText TQFrontEnd::chatResendText(const QStringList &memberNames)
{
    QString list;
    for (const QString &name : memberNames)
        list += name + u'\n';
    return TQText(QT_TRANSLATE_NOOP("core", "メッセージの送信に失敗しました。\n再送信しますか？\n\n%1")).arg(list);
}

TQAlertAnswer TQFrontEnd::chatResendQuestion(const QStringList &memberNames)
{
    TQLog::info(QStringLiteral("critical alert [ヴェルモラメッセージ] %1 -- answered いいえ: nobody to ask")
                    .arg(chatResendText(memberNames).source()));
    return TQAlertAnswer::Alternate;
}
