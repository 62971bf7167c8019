#pragma once

#include <QStandardItemModel>
#include <QWidget>

class QLabel;
class QPushButton;
class QTreeView;

// What this user sent and how far each copy got: one row per message or
// multicast (its text or files, and the summary of its recipients), under
// it one row per recipient (per file and the notice for a multicast) with
// the state, since when and, for a refusal, the member's answer. Follows
// the ledger's notifications. "Retry" sends the failed ones of the selected
// entry (of every entry when none is selected) again, off the window thread.
class TQDeliveryWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MaxEntries = 200; // the latest ones

    explicit TQDeliveryWindow(QWidget *parent = nullptr);
    ~TQDeliveryWindow() override;

    // The one window, made and shown (raised when it exists).
    static TQDeliveryWindow *showShared();

    // The state's words in the user's language.
    static QString stateText(const QString &state);

    QStandardItemModel *model() { return &m_model; }
    void reload();
    void retrySelected();

Q_SIGNALS:
    void retryFinished(int delivered);

private:
    QStandardItemModel m_model;
    QTreeView *m_view;
    QLabel *m_summary;
    QPushButton *m_retryButton;
    bool m_retrying = false; // a retry is under way off the window thread
};
