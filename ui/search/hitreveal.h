#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class TQExplorerViewController;

// Brings one search hit into view in a pane: once the pane's boxes are
// listed, selects the box that holds the hit, opens the hit's folder and,
// once that is listed, selects the hit. Each step waits for the pane's
// listing without holding the window; the helper goes when it is done, when
// the folder or the name is not there, or with the pane.
class TQHitReveal : public QObject
{
    Q_OBJECT
public:
    // folder: the full path of the folder as the pane names its folders.
    static TQHitReveal *reveal(TQExplorerViewController *pane, const QString &folder, const QString &name);

Q_SIGNALS:
    // found: the hit was selected in its folder.
    void done(bool found);

private:
    TQHitReveal(TQExplorerViewController *pane, QString folder, QString name);
    void step();
    void finish(bool found);

    QPointer<TQExplorerViewController> m_pane;
    QString m_folder;
    QString m_name;
    int m_stage = 0;
    int m_ticks = 0;
    QTimer m_timer;
};
