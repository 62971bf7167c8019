#pragma once

#include <QWidget>

class QLabel;

// The splash window of the start-up: the application's image and name and
// the progress text the start-up sequence sets.
class TQSplashWindowController : public QWidget
{
    Q_OBJECT

public:
    explicit TQSplashWindowController(QWidget *parent = nullptr);

    void setProgressMessage(const QString &text);
    QString progressMessage() const;

private:
    QLabel *m_textField;
};
