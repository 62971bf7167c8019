#pragma once

#include <QObject>
#include <QString>
#include <memory>

class TQLifecycle;

// What a run of velmora tells scripts on standard output, one line each,
// flushed at once: once the start-up has ended "ready role=… gateway=…
// self=… port=… connection=… front=…" (or "start-up failed"), the members
// found and the own boxes, then every change the member registry, the box
// catalogue and the chat store report, as it happens, and "ended" at the
// end. `velmora --headless` always reports; the windows do with --report,
// so the same scripts follow a member that has windows. Neither reads the
// services again to find the changes.
class TQAppReport : public QObject
{
    Q_OBJECT
public:
    // front names the front end in the ready line: "headless" or "windows".
    explicit TQAppReport(QString front, QObject *parent = nullptr);
    ~TQAppReport() override;

    // Follows the run from its start-up on. lifecycle must outlive detach().
    void attach(TQLifecycle &lifecycle);
    // Stops following, before the core goes away.
    void detach();

    // The last line of a run, from the lifecycle's exit status.
    static void ended(int status);
    // One line on standard output, flushed at once.
    static void print(const QString &line);

private:
    void started(bool ok);

    QString m_front;
    TQLifecycle *m_lifecycle = nullptr;
    // The context of the change lines: gone with detach().
    std::unique_ptr<QObject> m_watch;
};
