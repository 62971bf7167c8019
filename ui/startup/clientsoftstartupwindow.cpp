/*
 * Tells the user that the program starts as the client software and offers to suppress the message
 * in future. The constructor builds the whole dialog, and the box's state is copied into a plain
 * int only when OK is pressed. This class stores nothing permanently, so the caller has to read
 * the answer after the dialog ends.
 */
#include "ui/startup/clientsoftstartupwindow.h"

#include "ui/controls/images.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TQClientSoftStartUpWindowController::TQClientSoftStartUpWindowController(QWidget *parent)
    : TQModalDialog(parent)
{
    setObjectName(QStringLiteral("ClientSoftStartUpWindow"));
    setWindowTitle(tr("ヴェルモラ　クライアントソフト"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(TQImages::pixmap(QStringLiteral("velmora"), QSize(48, 48), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon);
    auto *text = new QLabel(tr("ヴェルモラ本体が接続されていないため、「クライアントソフト」として起動します。\n"
                               "「サーバーソフト」として起動するには、ヴェルモラ本体をさしてから\n"
                               "アプリを起動しなおしてください。"));
    row->addWidget(text, 1);
    layout->addLayout(row);
    m_checkBox = new QCheckBox(tr("今後このメッセージを表示しない"));
    m_checkBox->setObjectName(QStringLiteral("notConfirmThisMessageCheckBox"));
    layout->addWidget(m_checkBox);
    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    // The box is read before dialogOK() ends the dialog; leaving any other way keeps the initial
    // 0, even with the box ticked.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        m_notConfirmThisMessage = m_checkBox->isChecked() ? 1 : 0;
        dialogOK();
    });
    layout->addWidget(buttons);
}
