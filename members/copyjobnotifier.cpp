/*
 * Registers the signals' argument types so that queued connections can carry them between threads.
 */
#include "members/copyjobnotifier.h"

TQCopyJobNotifier::TQCopyJobNotifier(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<TQCopyProgress>("TQCopyProgress");
    qRegisterMetaType<TQCopyClash>("TQCopyClash");
    qRegisterMetaType<TQFileSystemItemPtr>("TQFileSystemItemPtr");
}
