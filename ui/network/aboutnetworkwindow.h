#pragma once

#include <QUrl>
#include <QWidget>

class QTextBrowser;

// "AboutNetworkWindow": the bundled notice page about the network, in the
// language shown. Not modal; made on first use and shown again later.
class TQAboutNetworkWindowController : public QWidget
{
    Q_OBJECT

public:
    explicit TQAboutNetworkWindowController(QWidget *parent = nullptr);

    QTextBrowser *webView() const { return m_webView; }
    // The page for the language ("ja", "en").
    static QUrl pageUrl(const QString &language);
    void showWindow();

private:
    QTextBrowser *m_webView;
};
