#pragma once

#include <QByteArray>

// A state answer: "D", cashier 1, cashbox 1, 25.03.2018 14:30:00, flags 0x0B, serial
// 00001234, three further bytes, mode byte 0x21.
inline const QByteArray StateAnswer = QByteArray::fromHex("440101180325143000"
                                                          "0b"
                                                          "00001234"
                                                          "000000"
                                                          "21");
