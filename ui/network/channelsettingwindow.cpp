/*
 * A modal dialog for picking the wireless channel from a list. The caller passes the current
 * channel, runs the dialog and reads channelNumber() afterwards; the list index and the channel
 * number are the same value throughout.
 */
#include "ui/network/channelsettingwindow.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TQChannelSettingWindowController::TQChannelSettingWindowController(int channelNumber, QWidget *parent)
    : TQModalDialog(parent), m_channelNumber(channelNumber)
{
    setObjectName(QStringLiteral("ChannelSettingWindow"));
    setWindowTitle(tr("チャンネル設定"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(tr("マイネットで使う無線のチャンネルを選んでください。"));
    text->setWordWrap(true);
    text->setMinimumWidth(300);
    layout->addWidget(text);
    m_channelNumberButton = new QComboBox;
    m_channelNumberButton->setObjectName(QStringLiteral("channelNumberButton"));
    // Must be the first entry: it takes index 0, which puts channel 1 at index 1 and channel 13 at
    // index 13, so no conversion is needed.
    m_channelNumberButton->addItem(tr("自動"));
    for (int c = 1; c <= ChannelCount; ++c)
        m_channelNumberButton->addItem(tr("チャンネル %1").arg(c));
    // A stored number the list does not have shows the automatic choice.
    m_channelNumberButton->setCurrentIndex(channelNumber >= 0 && channelNumber <= ChannelCount ? channelNumber : 0);
    auto *form = new QFormLayout;
    form->addRow(tr("チャンネル："), m_channelNumberButton);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    buttons->addButton(tr("キャンセル"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TQChannelSettingWindowController::dialogOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &TQModalDialog::dialogCancel);
    layout->addWidget(buttons);
}

void TQChannelSettingWindowController::dialogOK()
{
    // Stored before the base class ends the dialog, so the new value is ready for whoever waits on
    // it. After a cancel channelNumber() still returns the number passed in, even one outside the
    // list, such as 20, for which the list showed the automatic entry.
    m_channelNumber = m_channelNumberButton->currentIndex();
    TQModalDialog::dialogOK();
}
