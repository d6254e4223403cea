#pragma once

#include <QString>
#include <QThreadPool>

namespace frprint {
class TextPrinterDocument;
}

// The receipt of the last registered check that reached the print service, kept in a file
// of the work folder, so that the register's "print last check" prints it again, also after
// a restart. Writing the file waits for the disk; that happens in a thread of its own and
// in order, so that neither the sales nor the receipts behind it wait for it. Anyone may
// read the file at any time: it is replaced as a whole.
class LastReceipt
{
public:
    // "<work folder>/lastreceipt.json" under the all-users profile folder.
    static QString defaultPath();

    explicit LastReceipt(const QString &path = defaultPath());
    // Waits until what was handed to keep is written.
    ~LastReceipt();

    // The receipt replaces the one kept before; a file that cannot be written keeps the
    // one before, with a log line.
    void keep(const frprint::TextPrinterDocument &receipt);

    // The receipt kept in the file; false, with a log line where the file is unreadable,
    // when there is none.
    static bool load(frprint::TextPrinterDocument &receipt, const QString &path = defaultPath());

private:
    QString m_path;
    QThreadPool m_writer;
};
