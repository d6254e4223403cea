#pragma once

#include <QDir>

// The folder the print service stand-in writes its receipts into, "receipt-0001.txt" and
// on (with a picture of the same number beside it for the receipt-image kind). Numbers go
// on from the highest one in the folder, so a new run never writes over an old receipt.
// A receipt holds what was sold: the folder and the parents it makes, and the files it
// writes, are the running account's alone (0700, 0600) whatever the umask; a folder or file
// that is there already keeps its rights.
class ReceiptFolder
{
public:
    explicit ReceiptFolder(const QString &path);

    // Writes the file whole; false, with the reason in error, when it was not written.
    static bool write(const QString &file, const QByteArray &content, QString *error);

    // The path of the next receipt's file with that suffix ("txt", "png"); the number
    // moves on with takeNumber.
    QString nextFile(const QString &suffix) const;
    void takeNumber() { ++m_next; }

private:
    QDir m_dir;
    int m_next = 1;
};
