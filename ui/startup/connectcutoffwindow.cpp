/*
 * Shows the state of a network recovery and passes the user's cancel on to its controller. The
 * window keeps no copy of that state: refresh() reads it all again and rewrites the title, text
 * and button. The controller is not owned here and must outlive the window.
 */
#include "ui/startup/connectcutoffwindow.h"

#include "network/connectcutoffcontroller.h"
#include "ui/frontend/translation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TQConnectCutOffWindow::TQConnectCutOffWindow(TQConnectCutOffControllerWindowController *controller, QWidget *parent)
    : QDialog(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("ConnectCutOffWindow"));
    auto *layout = new QVBoxLayout(this);
    m_spinner = new QProgressBar;
    m_spinner->setObjectName(QStringLiteral("spinner"));
    // An equal minimum and maximum of 0 makes the bar a busy indicator without a percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setMinimumWidth(340);
    m_messageLabel = new QLabel;
    m_messageLabel->setObjectName(QStringLiteral("messageLabel"));
    m_messageLabel->setTextFormat(Qt::PlainText);
    // Room for the longest message with its three dots, so the window does
    // not jump as they come and go.
    m_messageLabel->setMinimumHeight(m_messageLabel->fontMetrics().lineSpacing() * 2 + 4);
    layout->addWidget(m_messageLabel);
    layout->addWidget(m_spinner);
    auto *row = new QHBoxLayout;
    row->addStretch();
    m_cancelButton = new QPushButton(tr("キャンセル"));
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        m_controller->cancelClicked();
        m_cancelButton->setEnabled(false);
    });
    row->addWidget(m_cancelButton);
    layout->addLayout(row);
    // Comes last because refresh() writes to the label and the button.
    refresh();
}

void TQConnectCutOffWindow::refresh()
{
    setWindowTitle(TQTranslation::core(m_controller->windowTitle()));
    const QString message = m_controller->message();
    QString shown = TQTranslation::core(message);
    // Only the base message is translated; the tail is cut from the untranslated text by length.
    // With a 10-character message displayed as 12, the last two characters follow the translation.
    shown += m_controller->displayedMessage().mid(message.size());
    m_messageLabel->setText(shown);
    m_cancelButton->setEnabled(m_controller->cancelEnabled() && !m_controller->cancelled());
}

QString TQConnectCutOffWindow::messageText() const
{
    return m_messageLabel->text();
}

// The base class is not called, so Esc or the close box only presses Cancel and the window stays
// up; once the button is disabled, nothing happens.
void TQConnectCutOffWindow::reject()
{
    if (m_cancelButton->isEnabled())
        m_cancelButton->click();
}
