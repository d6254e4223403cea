/*
 * Builds the replies that tests script for a stub server. The static functions give a starting
 * point and the const ones return a changed copy, so calls can be chained without altering the
 * original. For example, usual().withKind(Drop).after(100) lets the server handle the request,
 * waits 100 ms and then closes the connection without answering.
 */
#include "support/stubhttpreply.h"

#include <QJsonDocument>
#include <QJsonObject>

StubHttpReply StubHttpReply::json(const QVariantMap &body, int status)
{
    return raw(QJsonDocument(QJsonObject::fromVariantMap(body)).toJson(QJsonDocument::Compact),
               status);
}

StubHttpReply StubHttpReply::raw(const QByteArray &body, int status)
{
    StubHttpReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

StubHttpReply StubHttpReply::usual()
{
    StubHttpReply reply;
    reply.asUsual = true;
    return reply;
}

StubHttpReply StubHttpReply::dropped()
{
    return StubHttpReply().withKind(Drop);
}

StubHttpReply StubHttpReply::hanging()
{
    return StubHttpReply().withKind(Hang);
}

StubHttpReply StubHttpReply::after(int msecs) const
{
    StubHttpReply reply = *this;
    reply.delayMs = msecs;
    return reply;
}

StubHttpReply StubHttpReply::withKind(Kind replyKind) const
{
    StubHttpReply reply = *this;
    reply.kind = replyKind;
    return reply;
}

StubHttpReply StubHttpReply::gzipped() const
{
    StubHttpReply reply = *this;
    reply.gzip = true;
    return reply;
}
