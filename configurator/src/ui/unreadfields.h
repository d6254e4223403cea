#pragma once

class QLineEdit;
class QSpinBox;
class QString;

// Fields that show no value until one is read into them, so that a default of the form
// never passes for a value that the fiscal core holds: "no value" is one below a spin box's
// range, shown as a dash. A value read is let go of when a later read fails, unless the
// user has changed it since: what the user typed stays.
class UnreadFields
{
public:
    // Makes room below the box's range for "no value" and shows it; once for a box.
    static void prepare(QSpinBox *box);
    // The box shows a value, read or typed, rather than "no value".
    static bool hasValue(const QSpinBox *box);
    // Shows a value read.
    static void show(QSpinBox *box, int value);
    static void show(QLineEdit *field, const QString &text);
    // "No value" in place of a value read; one the user changed since stays.
    static void forget(QSpinBox *box);
    static void forget(QLineEdit *field);
    // "No value", whatever the box shows.
    static void clear(QSpinBox *box);
};
