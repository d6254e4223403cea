#pragma once

#include "protocol/frcommandscontroller.h"

#include <QHash>

#include <memory>

// The configurator's command controller as a point-of-sale client of kovar: commands
// go out through controller() and their results are waited for by task id in a local
// event loop, so that everything else in the process keeps being served and a result
// is seen the moment it arrives.
class RegisterClient
{
public:
    enum Link { Tcp, Serial };

    // Serial: the port of the configurator's port settings.
    explicit RegisterClient(Link link = Tcp);
    ~RegisterClient();

    // Connects and clears the register's task buffer.
    bool connect(int msecs = 20000);
    FrCommandsController &controller() { return *m_controller; }

    struct Answer
    {
        bool received = false;
        bool error = false;
        QByteArray bytes;
    };
    Answer answerOf(quint8 tid, int msecs = 20000);
    // The result byte of an answer that begins with "U", 0 for another answer that came,
    // -1 when none came.
    int code(quint8 tid, int msecs = 20000);

    // A text as the register takes it (CP866).
    static QByteArray text(const QString &text);

private:
    std::unique_ptr<FrCommandsController> m_controller;
    // Answers not asked for yet, by task id.
    QHash<quint8, Answer> m_answers;
};
