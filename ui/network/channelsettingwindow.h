#pragma once

#include "ui/controls/modaldialog.h"

class QComboBox;

// "ChannelSettingWindow": the radio channel of the own network. The
// position in the list is the channel written into the network's SSIDs:
// 0 lets the device choose, 1 to 13 are the channels themselves.
class TQChannelSettingWindowController : public TQModalDialog
{
    Q_OBJECT

public:
    static constexpr int ChannelCount = 13;

    explicit TQChannelSettingWindowController(int channelNumber, QWidget *parent = nullptr);

    int channelNumber() const { return m_channelNumber; }
    QComboBox *channelNumberButton() const { return m_channelNumberButton; }
    void dialogOK();

private:
    int m_channelNumber;
    QComboBox *m_channelNumberButton;
};
