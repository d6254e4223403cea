#pragma once

#include <QString>

#include <optional>

// An IPv4 address as people write it: four decimal numbers joined by dots, spaces around
// allowed. QHostAddress alone also takes "10.1" (10.0.0.1) and "010.0.0.1" (octal,
// 8.0.0.1), which would put another address into the register than the one meant.
std::optional<quint32> ipv4FromText(const QString &text);
