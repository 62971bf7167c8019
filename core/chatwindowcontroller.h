#pragma once

struct TQChatMsg;

// What the chat store needs of a conversation's message window; the user
// interface's window controller implements it. Called on the main thread.
class TQChatWindowController
{
public:
    virtual ~TQChatWindowController() = default;
    virtual void onMessage(const TQChatMsg &msg) = 0;
    virtual bool isMiniaturized() const = 0;
    virtual void showWindow() = 0;
};
