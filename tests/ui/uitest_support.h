#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <memory>
#include <source_location>
#include <string>

// What the window tests share: turning the event loop until something is
// so, answering a modal window once it is up, and a user's hand on the
// rows of a view. Whatever runs out fails the test at the caller's line and
// says what it waited for.
namespace TQUiTest {

// Turns the event loop until done(); answers whether it came. A wait that
// runs out after ms fails the test, naming what.
inline bool waitUntil(const std::string &what, const std::function<bool()> &done, int ms = 5000,
                      std::source_location at = std::source_location::current())
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() >= ms) {
            ADD_FAILURE_AT(at.file_name(), int(at.line())) << "waited " << ms << " ms in vain for " << what;
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// waitUntil() for the condition written at the caller's line.
inline bool pump(const std::function<bool()> &done, int ms = 5000,
                 std::source_location at = std::source_location::current())
{
    return waitUntil("the condition of this line", done, ms, at);
}

// Waits until the event loop has served every call queued before this one:
// whatever the code under test posted so far has run.
inline bool servedSoFar(std::source_location at = std::source_location::current())
{
    auto ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(qApp, [ran] { *ran = true; }, Qt::QueuedConnection);
    return waitUntil("the calls queued so far", [ran] { return *ran; }, 5000, at);
}

// Waits until the window of w is on the screen and every layout asked for
// is done.
inline bool laidOut(QWidget *w, std::source_location at = std::source_location::current())
{
    const bool exposed = waitUntil(
        "window " + w->window()->objectName().toStdString() + " on the screen",
        [w] { return w->window()->windowHandle() && w->window()->windowHandle()->isExposed(); }, 5000, at);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    return exposed;
}

// Runs f on the modal window called name (its objectName) once it is up;
// other modal windows are left alone. When none came within ms the test
// fails, naming the one it waited for and the one that was up instead,
// and the one up is closed so that the test goes on.
inline void whenModal(const QString &name, std::function<void(QWidget *)> f, int ms = 15000,
                      std::source_location at = std::source_location::current())
{
    auto *timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, name, f, ms, at] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w->objectName() == name) {
            timer->stop();
            timer->deleteLater();
            f(w);
            return;
        }
        if (clock->elapsed() < ms)
            return;
        timer->stop();
        timer->deleteLater();
        ADD_FAILURE_AT(at.file_name(), int(at.line()))
            << "waited " << ms << " ms in vain for the modal window " << name.toStdString() << "; up instead: "
            << (w ? w->objectName().toStdString() + " (" + w->metaObject()->className() + ")" : std::string("none"));
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->reject();
        else if (w)
            w->close();
    });
    timer->start();
}

// Checks every change of model against the rules of Qt's item models for
// as long as owner lives; a broken rule ends the test program at once.
inline void watch(QAbstractItemModel *model, QObject *owner)
{
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Fatal, owner);
}

// The place of the check box of a row's cell, as the view draws it.
inline QRect checkRect(QAbstractItemView *view, const QModelIndex &index)
{
    struct Options : QStyledItemDelegate
    {
        using QStyledItemDelegate::initStyleOption;
    } options;
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = view->visualRect(index);
    option.widget = view;
    options.initStyleOption(&option, index);
    QStyle *style = view->style();
    return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
}

// A click of the user's on the check box of that cell.
inline void clickCheck(QAbstractItemView *view, const QModelIndex &index)
{
    const QPoint at = checkRect(view, index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
}

// The text of a cell of a view's model.
inline QString cell(const QAbstractItemView *view, int row, int column = 0)
{
    return view->model()->index(row, column).data().toString();
}

// A hang fails the test program instead of holding the suite: when the
// watchdog is not destroyed within its limit (a guard only, far above what
// any case takes), the program says what hung and exits with status 3.
class Watchdog
{
public:
    explicit Watchdog(const char *what, std::chrono::milliseconds limit = std::chrono::seconds(60))
        : m_thread([this, what, limit] {
              std::unique_lock l(m_lock);
              if (!m_done.wait_for(l, limit, [this] { return m_over; })) {
                  std::fprintf(stderr, "hang: %s did not end within %lld ms\n", what,
                               static_cast<long long>(limit.count()));
                  std::_Exit(3);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard l(m_lock);
            m_over = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_over = false;
    std::thread m_thread;
};

} // namespace TQUiTest
