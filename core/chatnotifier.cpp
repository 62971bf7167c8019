#include "core/chatnotifier.h"

TQChatNotifier::TQChatNotifier(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<TQChatMsg>("TQChatMsg");
}
