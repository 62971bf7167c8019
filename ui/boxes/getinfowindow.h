#pragma once

#include "boxes/filesystemitem.h"
#include "ui/controls/modaldialog.h"
#include "core/tasks.h"

#include <atomic>
#include <functional>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// What is known of one item: its name, icon, kind, size, place and dates;
// for a folder, the number of items and bytes it holds, counted on a
// task of the window's own (off the window thread) while the window shows the figures growing.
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
    using Report = std::function<void(int items, qint64 bytes)>;
    static void count(const QString &path, const QString &ip, int depth, const std::atomic<bool> &cancel,
                      const Report &report);
    void showProperty(int items, qint64 bytes);

    TQFileSystemItemPtr m_item;
    QString m_ip;
    QLabel *m_sizeLabel;
    QTreeWidget *m_outline;
    QTreeWidgetItem *m_sizeRow = nullptr;
    bool m_counting = false;
    int m_itemCount = 0;
    qint64 m_totalSize = 0;
    TQTask m_count;
};
