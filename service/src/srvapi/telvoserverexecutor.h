#pragma once

#include "taxpapers/basecheck.h"

#include <QObject>

namespace bus {
class RelaydObject;
}
namespace frprint {
class TextPrinterDocument;
}

// The client of the remote fiscal server, in the main thread.
//
// Only its frame is here: the start-up's first status read and the hand-over of closed
// checks. Reading the cashbox status and registering checks fill these in.
class TelvoServerExecutor : public QObject
{
    Q_OBJECT
public:
    explicit TelvoServerExecutor(QObject *parent = nullptr);

public slots:
    void registreCheck(fiscal::PBaseCheck check);
    // Reads the cashbox status; the first read comes before the register takes any command.
    void test();

signals:
    void print(const frprint::TextPrinterDocument &doc);
    void publishObject(const bus::RelaydObject &obj);
};
