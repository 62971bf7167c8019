#pragma once

#include <QList>
#include <QString>

// The back and forward lists of a pane. An entry names the state to go
// back to: a folder, and the box to select first when the step crosses a
// box change.
class TQExplorerHistory
{
public:
    struct Entry
    {
        QString dir;
        QString box; // empty: the box stays as it is
        bool operator==(const Entry &) const = default;
    };

    // A step taken outside back and forward: the state left behind goes on
    // the back list and the forward list empties.
    void record(const Entry &left);
    // Back: the entry to re-apply; here, the state being left goes on the
    // forward list. False when there is nothing to go back to.
    bool back(const Entry &current, Entry &target);
    bool next(const Entry &current, Entry &target);
    bool canBack() const { return !m_back.isEmpty(); }
    bool canNext() const { return !m_next.isEmpty(); }
    void clear();

private:
    QList<Entry> m_back;
    QList<Entry> m_next;
};

// Which way a drop goes: the rule for every drop surface of a pane.
class TQDropRule
{
public:
    enum Operation { Refused, Copy, Move };
    // records: the pasteboard holds item records (from a pane), their count
    // and the member address of the first; ctrl alone held (the "copy"
    // key), shift held (forces a move). None of ours: files from another
    // application.
    static Operation operation(bool hasRecords, int recordCount, const QString &firstRecordIp,
                               const QString &paneIp, bool ctrlOnly, bool shift);
};
