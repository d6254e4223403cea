/*
 * Carries a bus command to and from JSON and prints it for the log. toJson and fromJson must agree
 * on the field names, and fromJson hands over a command only when the whole object was accepted.
 * The debug output leaves out or masks parameters before the text is shortened.
 */
#include "relayd/relaydcommand.h"

#include "relayd/loglinetext.h"
#include "relayd/relaydjson.h"
#include "relayd/secretmask.h"

#include "qtkit/jsontext.h"

#include <QUuid>

namespace bus {

QString RelaydCommand::genUid()
{
    // Each call replaces the uid. A command that is sent again must keep its old one, because
    // RecentUids knows a repeat by nothing else.
    m_uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return m_uid;
}

QByteArray RelaydCommand::toJson() const
{
    QVariantMap fields {
            {QStringLiteral("name"), m_name},
            {QStringLiteral("params"), m_params},
            {QStringLiteral("sender"), m_sender},
            {QStringLiteral("receiver"), m_receiver},
            {QStringLiteral("uid"), m_uid},
            {QStringLiteral("parentUid"), m_parentUid},
            {QStringLiteral("time"), RelaydJson::timeText(m_dateTime)},
            {QStringLiteral("logged"), m_logged},
            {QStringLiteral("needAnswer"), m_needAnswer},
    };
    // Left out otherwise, as the commands of clients that never ask for it are.
    if (m_needAck)
        fields.insert(QStringLiteral("needAck"), true);
    return qtkit::JsonText::compact(fields);
}

bool RelaydCommand::fromJson(const QByteArray &json, RelaydCommand &out, QString *error)
{
    // The fields are read one after the other without a check in between; finish gives the verdict
    // on them together.
    RelaydJson fields;
    if (!RelaydJson::parse(json, fields, error))
        return false;
    RelaydCommand command;
    command.m_name = fields.nonEmptyText(QStringLiteral("name"));
    command.m_params = fields.map(QStringLiteral("params"));
    command.m_sender = fields.text(QStringLiteral("sender"));
    command.m_receiver = fields.text(QStringLiteral("receiver"));
    command.m_uid = fields.nonEmptyText(QStringLiteral("uid"));
    command.m_parentUid = fields.text(QStringLiteral("parentUid"));
    command.m_dateTime = fields.time(QStringLiteral("time"));
    command.m_logged = fields.flag(QStringLiteral("logged"));
    command.m_needAnswer = fields.flag(QStringLiteral("needAnswer"));
    // Optional, unlike the other flags, because toJson writes it only when it is true.
    command.m_needAck = fields.optionalFlag(QStringLiteral("needAck"));
    if (!fields.finish(error))
        return false;
    // Assigned last, so a failed parse leaves the caller's command as it was.
    out = command;
    return true;
}

bool RelaydCommand::operator==(const RelaydCommand &other) const
{
    // Compares all ten fields, the time and uid included, so two sendings with uids of their own
    // are not equal. A new field belongs here as well as in both JSON methods.
    return m_name == other.m_name && m_params == other.m_params && m_sender == other.m_sender
           && m_receiver == other.m_receiver && m_uid == other.m_uid
           && m_parentUid == other.m_parentUid && m_dateTime == other.m_dateTime
           && m_logged == other.m_logged && m_needAnswer == other.m_needAnswer
           && m_needAck == other.m_needAck;
}

QDebug operator<<(QDebug dbg, const RelaydCommand &command)
{
    // Names and uids come before the parameters, so that the cut made by logLineText tends to fall
    // on the parameters.
    QString text = QStringLiteral("RelaydCommand(") + command.name() + QStringLiteral(", ")
                   + command.sender() + QStringLiteral(" -> ") + command.receiver()
                   + QStringLiteral(", uid ") + command.uid();
    if (command.isAnswer())
        text += QStringLiteral(", answers ") + command.parentUid();
    if (command.needAnswer())
        text += QStringLiteral(", needs answer");
    if (command.needAck())
        text += QStringLiteral(", needs ack");
    // A command not marked as logged still shows up, but without its parameters.
    text += QStringLiteral(", params ")
            + (command.isLogged() ? maskedText(command.params()) : QStringLiteral("not logged"))
            + QLatin1Char(')');
    // Gives the caller's stream its own spacing and quoting back on return.
    QDebugStateSaver saver(dbg);
    dbg.nospace().noquote() << logLineText(text);
    return dbg;
}

} // namespace bus
