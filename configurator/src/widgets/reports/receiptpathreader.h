#pragma once

#include <QByteArray>
#include <QStringList>

// Splits what an announcing program writes to the receipt socket into picture paths. One
// announcement is a path in UTF-8; it ends at a line end or where the writer stops (the end
// of the connection, or a pause: see end()), and a NUL ends it at once. Everything after
// the NUL up to the announcement's end is padding and ignored, and so are blanks around the
// path and announcements that leave no path.
//
// A path may arrive in any number of pieces. One that grows beyond MaxPathBytes is no path:
// it is dropped, logged, and the rest of its announcement ignored, so that a writer that
// never ends cannot make the page hold ever more bytes.
class ReceiptPathReader
{
public:
    static constexpr int MaxPathBytes = 4096;

    // The paths that these bytes complete, in order.
    QStringList read(const QByteArray &bytes);
    // The writer has stopped: the bytes still waiting form the last path, if any.
    QStringList end();
    // Bytes of an announcement are still waiting for its end.
    bool isPending() const { return !m_path.isEmpty() || m_skipping; }

private:
    void complete(QStringList &paths);

    QByteArray m_path;
    // After a NUL or an overlong path: the rest of the announcement is ignored.
    bool m_skipping = false;
};
