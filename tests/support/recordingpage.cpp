/*
 * Turns the page base's callbacks into two lists a test can compare: mode changes go to
 * modeChanges, the other callbacks to events as text. Each list keeps its own order, but nothing
 * tells how entries of one fall between those of the other.
 */
#include "support/recordingpage.h"

#include <utility>

namespace {

QString describe(const char *kind, quint8 cmdCode, quint8 tid, const QByteArray &ba)
{
    // The code is not padded: 0x0B is written as "b". An empty answer leaves a space at the end of
    // the entry.
    return QStringLiteral("%1 %2 %3 %4")
            .arg(QLatin1String(kind))
            .arg(cmdCode, 0, 16)
            .arg(tid)
            .arg(QString::fromLatin1(ba.toHex()));
}

} // namespace

bool RecordingPage::ModeChange::operator==(const ModeChange &other) const
{
    return mode == other.mode && error == other.error && code == other.code;
}

void RecordingPage::frCommandAnswerHandler(quint8 cmdCode, quint8 tid, QByteArray ba)
{
    events << describe("answer", cmdCode, tid, ba);
    // The callback is taken out before it runs, so it may set onAnswer again for the next answer.
    // Its own answer is already in events by then.
    if (onAnswer)
        std::exchange(onAnswer, nullptr)();
}

void RecordingPage::frCommandErrorHandler(quint8 cmdCode, quint8 tid, QByteArray ba)
{
    events << describe("error", cmdCode, tid, ba);
}

void RecordingPage::frModeChanged(quint8 mode, bool error, quint8 code)
{
    // The base handles the change first; an entry in modeChanges means it has done so.
    WaitCommandWidget::frModeChanged(mode, error, code);
    modeChanges.append({mode, error, code});
}

void RecordingPage::frForceStopAllHandler()
{
    events << QStringLiteral("force stop");
}

void RecordingPage::frLinkFailedHandler()
{
    events << QStringLiteral("link failed");
}

char *toString(const RecordingPage::ModeChange &change)
{
    // QCOMPARE frees the string with delete[], so it must be a copy of its own and not point into
    // the temporary.
    return qstrdup(QStringLiteral("(mode %1, error %2, code %3)")
                           .arg(change.mode)
                           .arg(change.error)
                           .arg(change.code)
                           .toLatin1()
                           .constData());
}
