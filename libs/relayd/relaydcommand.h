#pragma once

#include <QDateTime>
#include <QDebug>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace bus {

// A command on the bus. An answer is a command whose parentUid is the uid of the
// request it answers; it goes back to the request's sender.
class RelaydCommand
{
public:
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    QVariantMap params() const { return m_params; }
    void setParams(const QVariantMap &params) { m_params = params; }

    QString sender() const { return m_sender; }
    void setSender(const QString &sender) { m_sender = sender; }

    QString receiver() const { return m_receiver; }
    void setReciever(const QString &receiver) { m_receiver = receiver; }

    QString uid() const { return m_uid; }
    void setUid(const QString &uid) { m_uid = uid; }
    // Gives the command a fresh uid and returns it.
    QString genUid();

    QString parentUid() const { return m_parentUid; }
    void setParentUid(const QString &uid) { m_parentUid = uid; }
    bool isAnswer() const { return !m_parentUid.isEmpty(); }

    QDateTime dateTime() const { return m_dateTime; }
    void setDateTime(const QDateTime &dateTime) { m_dateTime = dateTime; }

    // false keeps the parameters out of every log line.
    bool isLogged() const { return m_logged; }
    void setIsLogged(bool logged) { m_logged = logged; }

    bool needAnswer() const { return m_needAnswer; }
    void setNeedAnswer(bool need) { m_needAnswer = need; }

    // The receiver is to confirm that it has done the command (RelaydTopic::ack), so that
    // the sender knows, whatever the broker did; only a receiver that confirms
    // (RelaydMsgWorker::ConfirmsCommands) does, the others take it as any command.
    bool needAck() const { return m_needAck; }
    void setNeedAck(bool need) { m_needAck = need; }

    // Compact JSON with the keys name, params, sender, receiver, uid, parentUid,
    // time, logged and needAnswer, and needAck when it is asked for.
    QByteArray toJson() const;
    // Every key but needAck must be there with its type and name and uid must not be
    // empty; otherwise the result is false, out is left alone and error tells why.
    static bool fromJson(const QByteArray &json, RelaydCommand &out, QString *error = nullptr);

    bool operator==(const RelaydCommand &other) const;
    bool operator!=(const RelaydCommand &other) const { return !(*this == other); }

private:
    QString m_name;
    QVariantMap m_params;
    QString m_sender;
    QString m_receiver;
    QString m_uid;
    QString m_parentUid;
    QDateTime m_dateTime;
    bool m_logged = true;
    bool m_needAnswer = false;
    bool m_needAck = false;
};

// One line of bounded length (logLineText). Secrets in the parameters are masked; a command
// that is not logged shows none of them.
QDebug operator<<(QDebug dbg, const RelaydCommand &command);

} // namespace bus

Q_DECLARE_METATYPE(bus::RelaydCommand)
