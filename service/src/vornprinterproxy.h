#pragma once

#include <QObject>

namespace bus {
class RelaydCommand;
}
namespace frprint {
class TextPrinterDocument;
class TxtPrinterError;
} // namespace frprint

// The executors' way to the print service. It lives in the task worker's thread and only
// emits: the task worker relays its signals and the workers controller carries them into
// the main thread, towards the bus.
class VornPrinterProxy : public QObject
{
    Q_OBJECT
public:
    // How long the printer check waits for the print service's answer.
    static constexpr int CHECK_TIMEOUT_MS = 2000;
    // The error of a printer check that got no answer.
    static constexpr quint32 NO_ANSWER = 0x001;

    explicit VornPrinterProxy(QObject *parent = nullptr);

    void print(const frprint::TextPrinterDocument &doc);
    // A receipt printed again goes as the receipt went: its print blocks stay out of the
    // logs, the print service's included.
    void printAgain(const frprint::TextPrinterDocument &copy);

    // Asks the print service for the printer's state now and waits for the answer, at
    // most CHECK_TIMEOUT_MS; without an answer the printer counts as not connected. An
    // image printer is always ready and is not asked.
    //
    // The wait blocks the calling thread without running its event loop, so that no
    // other task and no stop of the worker can slip in while a command is half done; it
    // ends the moment the answer is stored.
    frprint::TxtPrinterError check();

Q_SIGNALS:
    void sendDoc(const frprint::TextPrinterDocument &doc);
    void sendCommand(const bus::RelaydCommand &command);
    void test();
};
