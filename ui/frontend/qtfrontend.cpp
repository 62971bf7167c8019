#include "ui/frontend/qtfrontend.h"

#include "boxes/diskformat.h"
#include "core/log.h"
#include "core/mainthread.h"
#include "device/versioncheckdata.h"
#include "network/connectcutoffcontroller.h"
#include "ui/about/aboutwindow.h"
#include "ui/disk/formattingwindow.h"
#include "ui/frontend/translation.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/mainwindow/panewidget.h"
#include "ui/settings/accountsettingwindows.h"
#include "ui/startup/clientsoftstartupwindow.h"
#include "ui/startup/connectcutoffwindow.h"
#include "ui/startup/processingwindow.h"
#include "ui/startup/splashwindow.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QPushButton>
#include <type_traits>

namespace {
// The body of a front-end call on the GUI thread, its caller waiting.
template <class F>
auto onGui(F work)
{
    using R = decltype(work());
    if constexpr (std::is_void_v<R>) {
        TQMainThread::run(work);
    } else {
        R result{};
        TQMainThread::run([&] { result = work(); });
        return result;
    }
}

const char *const answerProperty = "velmoraAnswer";
} // namespace

TQQtFrontEnd::TQQtFrontEnd(TQMainWindowController *mainWindow, TQSplashWindowController *splash)
    : m_mainWindow(mainWindow), m_splash(splash)
{
}

TQQtFrontEnd::~TQQtFrontEnd()
{
    for (const auto &w : std::as_const(m_cutOff))
        delete w.data();
}

QWidget *TQQtFrontEnd::dialogParent() const
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (m_mainWindow && m_mainWindow->isVisible())
        return m_mainWindow;
    return nullptr;
}

QMessageBox *TQQtFrontEnd::makeAlert(const TQAlertRequest &r, QWidget *parent)
{
    auto *box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("alert"));
    switch (r.style) {
    case TQAlertRequest::Warning:
        box->setIcon(QMessageBox::Warning);
        break;
    case TQAlertRequest::Critical:
        box->setIcon(QMessageBox::Critical);
        break;
    default:
        box->setIcon(QMessageBox::Information);
        break;
    }
    box->setWindowTitle(TQTranslation::core(r.title));
    box->setText(TQTranslation::core(r.message));
    box->setTextFormat(Qt::PlainText);
    if (!r.informativeText.isEmpty())
        box->setInformativeText(TQTranslation::core(r.informativeText));
    const QString defaultTitle = r.defaultButton.isEmpty() ? QStringLiteral("OK") : r.defaultButton;
    QPushButton *def = box->addButton(TQTranslation::core(defaultTitle), QMessageBox::AcceptRole);
    def->setProperty(answerProperty, 1);
    box->setDefaultButton(def);
    QList<std::pair<QString, QPushButton *>> all{{defaultTitle, def}};
    if (!r.alternateButton.isEmpty()) {
        QPushButton *alt = box->addButton(TQTranslation::core(r.alternateButton), QMessageBox::RejectRole);
        alt->setProperty(answerProperty, 0);
        all.append({r.alternateButton, alt});
    }
    if (!r.otherButton.isEmpty()) {
        QPushButton *other = box->addButton(TQTranslation::core(r.otherButton), QMessageBox::DestructiveRole);
        other->setProperty(answerProperty, -1);
        all.append({r.otherButton, other});
    }
    // Escape and the close box press the button that backs out: "キャンセル",
    // else "いいえ", else the only button there is.
    QPushButton *escape = all.size() == 1 ? def : nullptr;
    for (const QString &backOut : {QStringLiteral("キャンセル"), QStringLiteral("いいえ")}) {
        for (const auto &[title, button] : all)
            if (!escape && title == backOut)
                escape = button;
    }
    if (escape)
        box->setEscapeButton(escape);
    return box;
}

int TQQtFrontEnd::answerOf(const QMessageBox &box)
{
    const QAbstractButton *clicked = box.clickedButton();
    return clicked ? clicked->property(answerProperty).toInt() : 1;
}

int TQQtFrontEnd::alert(const TQAlertRequest &request)
{
    TQLog::info(TQHeadlessFrontEnd::describe(request));
    return onGui([&] {
        std::unique_ptr<QMessageBox> box(makeAlert(request, dialogParent()));
        box->exec();
        return answerOf(*box);
    });
}

void TQQtFrontEnd::setBadgeText(const QString &text)
{
    onGui([&] {
        if (m_mainWindow)
            m_mainWindow->setBadgeText(text);
        // Docks that follow the launcher-entry signal show the count on the icon.
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/velmora/Velmora"),
                                                         QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                         QStringLiteral("Update"));
        const qint64 count = text.toLongLong();
        signal << QStringLiteral("application://com.velmora.Velmora.desktop")
               << QVariantMap{{QStringLiteral("count"), count}, {QStringLiteral("count-visible"), count > 0}};
        QDBusConnection::sessionBus().send(signal);
    });
}

void TQQtFrontEnd::setProgressMessage(const QString &text)
{
    onGui([&] {
        if (m_splash)
            m_splash->setProgressMessage(TQTranslation::core(text));
    });
}

void TQQtFrontEnd::closeSplash()
{
    onGui([&] {
        if (m_splash)
            m_splash->close();
        if (m_mainWindow) {
            m_mainWindow->show();
            m_mainWindow->raise();
            m_mainWindow->activateWindow();
        }
    });
}

int TQQtFrontEnd::clientSoftStartUp(int &notConfirmThisMessage)
{
    return onGui([&] {
        TQClientSoftStartUpWindowController window(dialogParent());
        const int answer = window.exec();
        notConfirmThisMessage = window.notConfirmThisMessage();
        return answer;
    });
}

int TQQtFrontEnd::accountSettingOnFirstStartUp(QString &userName)
{
    return onGui([&] {
        TQAccountSettingWindowController window(TQAccountSettingWindowController::FirstStartUp, userName, 0,
                                                dialogParent());
        const int answer = window.exec();
        if (answer == TQModalDialog::OK)
            userName = window.userName();
        return answer;
    });
}

void TQQtFrontEnd::mainWindowInitialize()
{
    onGui([&] {
        if (m_mainWindow)
            m_mainWindow->initialize();
    });
}

int TQQtFrontEnd::softwareUpdate(const TQVersionCheckData &record)
{
    return onGui([&] {
        TQSoftwareUpdateWindowController window(dialogParent());
        window.setVersionCheckData(record);
        return window.exec();
    });
}

void TQQtFrontEnd::refreshToolBar()
{
    onGui([&] {
        if (m_mainWindow)
            m_mainWindow->refreshToolBar();
    });
}

void TQQtFrontEnd::changeConnectButtonCaption(const QString &title, const QString &toolTip)
{
    onGui([&] {
        if (m_mainWindow)
            m_mainWindow->changeConnectButtonCaption(title, toolTip);
    });
}

void TQQtFrontEnd::changeConnectButtonImage(const QString &imageName)
{
    onGui([&] {
        if (m_mainWindow)
            m_mainWindow->changeConnectButtonImage(imageName);
    });
}

double TQQtFrontEnd::connectButtonTextWidth(const QString &text)
{
    return onGui([&] {
        QFont font = QApplication::font();
        font.setPointSizeF(11);
        return QFontMetricsF(font).horizontalAdvance(text);
    });
}

void TQQtFrontEnd::cutOffWindowShown(TQConnectCutOffControllerWindowController *controller)
{
    onGui([&] {
        auto *window = new TQConnectCutOffWindow(controller, dialogParent());
        m_cutOff.insert(controller, window);
        window->show();
        window->raise();
    });
}

void TQQtFrontEnd::cutOffWindowChanged(TQConnectCutOffControllerWindowController *controller)
{
    onGui([&] {
        if (auto window = m_cutOff.value(controller))
            window->refresh();
    });
}

void TQQtFrontEnd::cutOffWindowClosed(TQConnectCutOffControllerWindowController *controller)
{
    onGui([&] {
        if (auto window = m_cutOff.take(controller))
            delete window.data();
    });
}

TQConnectCutOffWindow *TQQtFrontEnd::cutOffWindow(TQConnectCutOffControllerWindowController *controller) const
{
    return m_cutOff.value(controller);
}

int TQQtFrontEnd::formattingWindow(const std::function<int()> &formatJob)
{
    return onGui([&] {
        TQFormattingWindowController window(dialogParent());
        return window.run(formatJob);
    });
}

int TQQtFrontEnd::freeSpaceConfirmWindow(const TQFreeSpaceFigures &figures)
{
    return onGui([&] {
        TQFreeSpaceConfirmWindowController window(figures, dialogParent());
        return window.exec();
    });
}

void TQQtFrontEnd::reloadBox()
{
    onGui([&] {
        if (m_mainWindow && !m_mainWindow->panes().isEmpty())
            m_mainWindow->panes().first()->reloadBox();
    });
}

void TQQtFrontEnd::terminateApplication()
{
    onGui([&] {
        if (m_terminate)
            m_terminate();
    });
}

int TQQtFrontEnd::processingWindow(const std::function<void()> &work)
{
    return onGui([&] {
        TQProcessingWindow window(dialogParent());
        return window.run(work);
    });
}
