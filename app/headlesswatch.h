#pragma once

#include <QObject>
#include <QString>
#include <functional>

// What `velmora --headless` tells scripts once it runs: every change the
// member registry, the box catalogue and the chat store report, as one
// line on standard output each, as it happens. The window front end shows
// the same changes in its views; neither reads the services again to
// find them.
class TQHeadlessWatch : public QObject
{
    Q_OBJECT
public:
    // openPane is called for each member that comes after start-up, on
    // this object's thread.
    explicit TQHeadlessWatch(std::function<void(const QString &memberIp)> openPane, QObject *parent = nullptr);
};
