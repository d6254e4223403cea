#pragma once

#include "ui/waitcommandwidget.h"

#include <QList>
#include <QStringList>

#include <functional>

// A page that records what the page base hands it: the ends of its mode changes, the
// answers and errors of the tasks it waits for ("answer 4a 5 550000": code and answer in
// hexadecimal, task id in decimal), forced stops and failed links that took its tasks.
class RecordingPage : public WaitCommandWidget
{
public:
    struct ModeChange
    {
        quint8 mode;
        bool error;
        quint8 code;
        bool operator==(const ModeChange &other) const;
    };

    using WaitCommandWidget::addWaitTid;
    using WaitCommandWidget::changeFrMode;
    using WaitCommandWidget::withLink;

    QList<ModeChange> modeChanges;
    QStringList events;
    // Run once, inside the next answer handler.
    std::function<void()> onAnswer;

protected:
    void frCommandAnswerHandler(quint8 cmdCode, quint8 tid, QByteArray ba) override;
    void frCommandErrorHandler(quint8 cmdCode, quint8 tid, QByteArray ba) override;
    void frModeChanged(quint8 mode, bool error, quint8 code) override;
    void frForceStopAllHandler() override;
    void frLinkFailedHandler() override;
};

// For QCOMPARE.
char *toString(const RecordingPage::ModeChange &change);
