/*
 * Shows a bundled page in a text browser, chosen by the language in use. The constructor and
 * showWindow() both load it through pageUrl(), so a language changed between two showings takes
 * effect at the next one.
 */
#include "ui/network/aboutnetworkwindow.h"

#include "core/translation.h"
#include "ui/controls/images.h"

#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

// Any language but "ja" gets the English page: "fr" leads to qrc:/pages/Mac_OS_X_Notice_en.html.
QUrl TQAboutNetworkWindowController::pageUrl(const QString &language)
{
    const QString page = language == QLatin1String("ja") ? QStringLiteral("Mac_OS_X_Notice")
                                                           : QStringLiteral("Mac_OS_X_Notice_en");
    return QUrl(QStringLiteral("qrc:/pages/%1.html").arg(page));
}

TQAboutNetworkWindowController::TQAboutNetworkWindowController(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("AboutNetworkWindow"));
    setWindowTitle(tr("ネットワークについて"));
    setWindowIcon(TQImages::icon(QStringLiteral("velmora")));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_webView = new QTextBrowser;
    m_webView->setObjectName(QStringLiteral("webView"));
    // The page is ours; links in it leave for the browser, never load here.
    m_webView->setOpenLinks(false);
    m_webView->setOpenExternalLinks(false);
    m_webView->setSource(pageUrl(TQTranslation::language()));
    layout->addWidget(m_webView);
    setMinimumSize(520, 480);
    resize(560, 520);
    // A page to read: Escape or Ctrl+W puts it away, as help windows do.
    QList<QKeySequence> keys{QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)};
    // Adds the platform's own keys for closing, skipping those already listed. Two shortcuts on
    // the same key in one window would be ambiguous to Qt, and then neither emits activated().
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::Close))
        if (!keys.contains(key))
            keys.append(key);
    for (const QKeySequence &key : std::as_const(keys))
        connect(new QShortcut(key, this), &QShortcut::activated, this, &QWidget::close);
}

void TQAboutNetworkWindowController::showWindow()
{
    m_webView->setSource(pageUrl(TQTranslation::language()));
    show();
    // show() does nothing for a window that is already visible, so one lying behind others is
    // brought forward here.
    raise();
    activateWindow();
}
