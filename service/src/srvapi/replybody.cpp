#include "srvapi/replybody.h"

#include <QNetworkReply>

#include <zlib.h>

namespace {

// An answer of the fiscal server is a few kilobytes; nothing it sends inflates beyond this.
constexpr qsizetype MaxInflatedBytes = 64 * 1024 * 1024;

bool gunzip(const QByteArray &compressed, QByteArray &out)
{
    z_stream stream {};
    // 16 + MAX_WBITS: a gzip header and trailer around the deflate data.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    char chunk[16384];
    int result = Z_OK;
    out.clear();
    while (result == Z_OK && out.size() <= MaxInflatedBytes) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof(chunk);
        result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_OK || result == Z_STREAM_END)
            out.append(chunk, int(sizeof(chunk) - stream.avail_out));
        if (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
            break;
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END;
}

} // namespace

QByteArray replyBody(QNetworkReply *reply, bool *ok)
{
    const QByteArray body = reply->readAll();
    *ok = true;
    if (!reply->rawHeader("Content-Encoding").trimmed().toLower().contains("gzip"))
        return body;
    QByteArray inflated;
    *ok = gunzip(body, inflated);
    return inflated;
}
