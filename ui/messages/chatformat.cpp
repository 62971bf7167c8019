/*
 * Writes a chat message into a text view as a run of blocks: the name, one block per line of text,
 * the time with an optional state, and an empty one. Everything goes in through a QTextCursor with
 * explicit formats, which is what keeps markup in a message from taking effect.
 */
#include "ui/messages/chatformat.h"

#include "core/chatmsg.h"
#include "core/misc.h"

#include <QApplication>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace {
QTextCharFormat charFormat(double points, const QColor &color, bool bold)
{
    QTextCharFormat f;
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    font.setBold(bold);
    f.setFont(font);
    f.setForeground(color);
    return f;
}

QTextBlockFormat blockFormat(double indent)
{
    QTextBlockFormat b;
    b.setLeftMargin(indent);
    return b;
}
} // namespace

QString TQChatFormat::timeText(const QString &sendDate)
{
    bool ok = false;
    const quint64 t = sendDate.toULongLong(&ok);
    if (!ok)
        return sendDate;
    return TQMisc::fromWinFileTime(t).toLocalTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

void TQChatFormat::append(QTextEdit *view, const TQChatMsg &msg, const QString &selfId, const QString &state)
{
    QTextCursor c(view->document());
    c.movePosition(QTextCursor::End);
    // An empty selfId matches nobody, so a message without a sender id is not shown as this
    // user's.
    const bool self = !selfId.isEmpty() && msg.fromPersonId == selfId;
    const QColor nameColor = self ? QColor::fromRgbF(0, 0.6f, 0) : QColor(Qt::blue);
    // Asked before anything is inserted; the first message uses the block an empty document
    // already has, or a blank line would stand at the top.
    const bool first = view->document()->isEmpty();
    // Every line of the text is a block of its own, so that each gets the
    // indent; the other lines start flush.
    if (!first)
        c.insertBlock(blockFormat(0));
    else
        c.setBlockFormat(blockFormat(0));
    c.insertText(msg.fromPersonName, charFormat(NamePoints, nameColor, true));
    // The pair goes first: replacing lone returns before it would turn one line break into two.
    const QString text = QString(msg.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    for (const QString &line : text.split(u'\n')) {
        c.insertBlock(blockFormat(TextIndent));
        c.insertText(line, charFormat(TextPoints, Qt::black, false));
    }
    c.insertBlock(blockFormat(0));
    c.insertText(timeText(msg.sendDate), charFormat(TimePoints, Qt::gray, false));
    if (!state.isEmpty())
        c.insertText(QStringLiteral("  ") + state, charFormat(TimePoints, QColor(0xb0, 0x60, 0x00), false));
    c.insertBlock(blockFormat(0)); // the blank line between messages
    view->setTextCursor(c);
    view->ensureCursorVisible();
    // Making the cursor visible may scroll just as far as needed, so the bar is then put at its
    // very end.
    if (QScrollBar *bar = view->verticalScrollBar())
        bar->setValue(bar->maximum());
}
