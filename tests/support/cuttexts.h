#pragma once

#include <QStringList>

class QWidget;

namespace ventrixtest {

// What widget cuts off of its texts (a label's or a button's text, each of a combo box's
// items, a group box's title), measured in its own font as its style lays it out; empty
// when it shows every one whole.
QStringList cutTexts(const QWidget *widget);

} // namespace ventrixtest
