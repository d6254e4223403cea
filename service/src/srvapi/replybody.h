#pragma once

#include <QByteArray>

class QNetworkReply;

// The body of a reply as the server meant it. The requests accept gzip, so a body the
// server sent compressed ("Content-Encoding: gzip") comes back inflated; any other body
// as it came. ok is false when a compressed body does not inflate (cut short or not
// gzip at all).
QByteArray replyBody(QNetworkReply *reply, bool *ok);
