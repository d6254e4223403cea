#pragma once

#include <QString>
#include <QThreadPool>

namespace frprint {
class TextPrinterDocument;
}

// The receipt of the last registered check that reached the print service, kept in a file
// of the work folder, so that the register's "print last check" prints it again, also after
// a restart. Writing the file waits for the disk; that happens in a thread of its own, so
// that neither the sales nor the receipts behind it wait for it. Anyone may read the file
// at any time: it is replaced as a whole.
//
// While a LastReceipt lives, the receipt it was handed last is what load gives for its
// file, in any thread, whether or not the file has it yet: a "print last check" right after
// a receipt must not print the one before it. The file follows in the order the receipts
// came and ends with the last one.
class LastReceipt
{
public:
    // "<work folder>/lastreceipt.json" under the all-users profile folder.
    static QString defaultPath();

    explicit LastReceipt(const QString &path = defaultPath());
    // Waits until the last receipt handed to keep is written.
    ~LastReceipt();

    // The receipt replaces the one kept before; a file that cannot be written keeps the
    // one before, with a log line, and the next receipt tries again.
    void keep(const frprint::TextPrinterDocument &receipt);

    // The receipt kept last: the one a living LastReceipt of the path was handed, else the
    // one in the file; false, with a log line where the file is unreadable, when there is
    // none.
    static bool load(frprint::TextPrinterDocument &receipt, const QString &path = defaultPath());

private:
    // Writes the newest receipt unless an earlier run of the writer has written it.
    void writeNewest();

    QString m_path;
    // The number of the receipt the writer wrote last, counted as keep was handed them.
    quint64 m_written = 0;
    QThreadPool m_writer;
};
