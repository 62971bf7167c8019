/*
 * Registers the box types so that signals carrying them can be queued between threads.
 */
#include "boxes/boxnotifier.h"

TQBoxCatalogueNotifier::TQBoxCatalogueNotifier(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<TQBoxInfo>("TQBoxInfo");
    qRegisterMetaType<QList<TQBoxInfo>>("QList<TQBoxInfo>");
}
