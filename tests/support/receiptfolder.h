#pragma once

#include <QDir>

// The folder the print service stand-in writes its receipts into, "receipt-0001.txt" and
// on (with a picture of the same number beside it for the receipt-image kind). Numbers go
// on from the highest one in the folder, so a new run never writes over an old receipt.
class ReceiptFolder
{
public:
    explicit ReceiptFolder(const QString &path);

    // The path of the next receipt's file with that suffix ("txt", "png"); the number
    // moves on with takeNumber.
    QString nextFile(const QString &suffix) const;
    void takeNumber() { ++m_next; }

private:
    QDir m_dir;
    int m_next = 1;
};
