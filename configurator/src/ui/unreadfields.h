#pragma once

class QSpinBox;

// Spin boxes that show no value until one is read into them, so that a default of the form
// never passes for a value that the fiscal core holds: "no value" is one below the box's
// range, shown as a dash.
class UnreadFields
{
public:
    // Makes room below the box's range for "no value" and shows it; once for a box.
    static void prepare(QSpinBox *box);
    // The box shows a value, read or typed, rather than "no value".
    static bool isRead(const QSpinBox *box);
};
