#pragma once

#include "boxes/filesystemitem.h"
#include "ui/controls/modaldialog.h"

#include <atomic>
#include <thread>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// What is known of one item: its name, icon, kind, size, place and dates;
// for a folder, the number of items and bytes it holds, counted on a
// thread of the window's own while the window shows the figures growing.
// Closing the window stops the count.
class TQGetInfoWindowController : public TQModalDialog
{
    Q_OBJECT
public:
    TQGetInfoWindowController(const TQFileSystemItemPtr &item, const QString &ip, QWidget *parent = nullptr);
    ~TQGetInfoWindowController() override;

    int itemCount() const { return m_itemCount; }
    qint64 totalSize() const { return m_totalSize; }
    bool counting() const { return m_counting; }
    // The value of the row with this label ("サイズ：").
    QString value(const QString &key) const;
    QString sizeLabelText() const;

    // How deep the count walks: a member decides what its folders hold.
    static constexpr int MaxDepth = 64;

protected:
    void done(int code) override;

private:
    void count(const QString &path, int depth);
    void showProperty(int items, qint64 bytes);
    void stop();

    TQFileSystemItemPtr m_item;
    QString m_ip;
    QLabel *m_sizeLabel;
    QTreeWidget *m_outline;
    QTreeWidgetItem *m_sizeRow = nullptr;
    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_counting{false};
    int m_itemCount = 0;
    qint64 m_totalSize = 0;
    std::thread m_thread;
};
