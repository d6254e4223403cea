#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QVariantMap>

// What a stub server does with a request: answer it, now or later, or fail in one of
// the ways a real server or network fails.
struct StubHttpReply
{
    enum Kind {
        Answer,
        Drop, // closes the connection without a word
        Hang, // never answers; the connection stays open
        CutShort, // announces more body than it sends, then stays silent
    };

    Kind kind = Answer;
    int status = 200;
    QByteArray body;
    int delayMs = 0;
    // The server handles the request as it always does; kind and delay still apply, so
    // an answer can be lost after the server has acted on the request.
    bool asUsual = false;
    // The body goes out compressed, with "Content-Encoding: gzip".
    bool gzip = false;

    static StubHttpReply json(const QVariantMap &body, int status = 200);
    static StubHttpReply raw(const QByteArray &body, int status = 200);
    static StubHttpReply usual();
    static StubHttpReply dropped();
    static StubHttpReply hanging();

    StubHttpReply after(int msecs) const;
    StubHttpReply withKind(Kind replyKind) const;
    StubHttpReply gzipped() const;
};

Q_DECLARE_METATYPE(StubHttpReply)
