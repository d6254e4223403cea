#pragma once

#include <QByteArray>
#include <QString>

namespace qtkit {

// Replaces a file's content as a whole, or not at all. The content goes into a scratch
// file beside the target, which counts only once every byte was written, the data is on
// the disk and the file has the size it should have; only then does it take the
// target's name, and the folder is synced so that the new name survives a power cut.
// On any failure the target keeps its old content and the scratch file is removed.
//
// As QSaveFile did, a symbolic link is written through: its target (at the end of the
// whole chain) gets the new content, with the scratch file in that target's folder, and
// the link stays. A file the running user may not write, or whose user took away every
// write bit, is refused, for root too. Scratch files that writers killed in the middle
// left behind are removed at the next write of the file. A replaced file keeps its owner
// and group where the writer may give them. In a folder of another account, root writes
// with that account's rights (FolderOwnerRights): the new file is that account's, and its
// links lead only where it may write itself.
//
// A full or read-only disk makes buffered writes and QSaveFile look successful while
// the file is left empty or cut short; this class is the one place every file that
// must not be lost (closed checks, device tables, settings, queues, lists) is written through.
class DurableFile
{
public:
    // A new file is readable and writable by its owner only, whatever the umask.
    enum class Access {
        // A file that is there keeps its rights.
        AsBefore,
        // Owner-only, whatever the old file allowed.
        OwnerOnly,
    };

    // False, with the reason in error, when the content is not safely on disk.
    static bool write(const QString &path, const QByteArray &content, QString *error = nullptr,
                      Access access = Access::AsBefore);

    // Tests only: when set to an errno value, every write fails with it after the scratch
    // file was opened, as a full disk would fail it; 0 lets writes work again.
    static void setWriteFailureForTest(int errorNumber);
};

} // namespace qtkit
