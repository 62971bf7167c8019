#pragma once

#include "ui/controls/modaldialog.h"
#include "ui/controls/panecolors.h"

#include <QString>

class QComboBox;
class QLabel;

// The pane colours the server software offers, in index order, with the
// preview image of each (TQPaneColorIndex::MemberGone, kept for a pane
// whose member is gone, is never offered).
class TQPaneColors
{
public:
    static constexpr int Count = TQPaneColorIndex::Chosen;
    static QString name(int index);
    static QString previewImage(int index); // empty outside 0..6
};

// The account window of the client software ("AccountSettingForClientWindow")
// and, with the colour pop-up, of the server software
// ("AccountSettingForServerWindow"). The first-start account window of the
// start-up ("AccountSettingOnFirstStartUpWindow") is the client one with
// its own title and text.
class TQAccountSettingWindowController : public TQModalDialog
{
    Q_OBJECT

public:
    enum Kind { Client, Server, FirstStartUp };

    TQAccountSettingWindowController(Kind kind, const QString &userName, int selectColor = 0,
                                     QWidget *parent = nullptr);

    QString userName() const { return m_userName; }
    int selectColor() const { return m_selectColor; }
    QString currentUserNameText() const;
    // The preview image shown now (empty when none).
    QString sampleImage() const { return m_sampleImage; }

public slots:
    void changeUserName();
    void changeUserColor(int index);

private:
    Kind m_kind;
    QString m_userName;
    int m_selectColor;
    QString m_sampleImage;
    QLabel *m_currentUserNameLabel = nullptr;
    QComboBox *m_selectColorButton = nullptr;
    QLabel *m_sampleView = nullptr;
};

using TQAccountSettingForClientWindowController = TQAccountSettingWindowController;
using TQAccountSettingForServerWindowController = TQAccountSettingWindowController;
using TQAccountSettingOnFirstStartUpWindowController = TQAccountSettingWindowController;
