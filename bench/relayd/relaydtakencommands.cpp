// What a receiver's memory of the commands it took costs when it is full: the heap it holds
// with every command to confirm it may keep, by receipt ids as kovar makes them (Base64 of a
// SHA-1), and how long taking one more takes then.
//
//     relayd_takencommands

#include "relayd/takencommands.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>

#include <cstdio>
#include <malloc.h>
#include <memory>

namespace {

QString receiptId(int number)
{
    return QString::fromLatin1(
            QCryptographicHash::hash(QByteArray::number(number), QCryptographicHash::Sha1)
                    .toBase64());
}

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int capacity = bus::TakenCommands::ConfirmedCapacity;
    QStringList ids;
    ids.reserve(capacity + 1000);
    for (int i = 0; i < capacity + 1000; ++i)
        ids << receiptId(i);

    const size_t before = heapInUse();
    auto taken = std::make_unique<bus::TakenCommands>();
    for (int i = 0; i < capacity; ++i) {
        // A copy of its own, as each arrives in a message of its own.
        const QString id(ids.at(i).constData(), ids.at(i).size());
        taken->take(id);
        taken->done(id);
    }
    const size_t full = heapInUse() - before;

    QElapsedTimer watch;
    watch.start();
    for (int i = capacity; i < capacity + 1000; ++i) {
        taken->take(ids.at(i));
        taken->done(ids.at(i));
    }
    const qint64 nanoseconds = watch.nsecsElapsed();
    std::printf("%d receipts remembered: %.2f MB of heap (%zu bytes each); one more taken in "
                "%.1f us\n",
                taken->confirmedCount(), full / 1e6, full / size_t(capacity),
                nanoseconds / 1000.0 / 1000.0);
    return taken->confirmedCount() == capacity ? 0 : 1;
}
