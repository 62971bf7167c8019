#pragma once

#include <QString>

class QTextEdit;
struct TQChatMsg;

// How a message window writes one message: the sender's name in bold,
// dark green for this user and blue for the others; the text indented;
// the sending time small and grey; a blank line. Everything another member
// wrote goes in as plain text: a name or a text that looks like markup is
// shown as typed, never interpreted.
class TQChatFormat
{
public:
    static constexpr double NamePoints = 11;
    static constexpr double TextPoints = 11;
    static constexpr double TimePoints = 9;
    static constexpr double TextIndent = 10;

    // Appends the message at the end of the view and scrolls there.
    // `state`: how far this user's message got ("delivered to 2 of 3;
    // waiting for …"), beside its time; empty when there is nothing to say.
    static void append(QTextEdit *view, const TQChatMsg &msg, const QString &selfId, const QString &state = {});
    // The sending time (a wire time as decimal text) as local
    // "yyyy/MM/dd hh:mm:ss"; the text itself when it is no number.
    static QString timeText(const QString &sendDate);
};
