#include "ui/unreadfields.h"

#include <QLineEdit>
#include <QSpinBox>

namespace {

// The value a box was given by the last read, as long as it shows one.
const char ValueRead[] = "ventrixValueRead";

} // namespace

void UnreadFields::prepare(QSpinBox *box)
{
    box->setMinimum(box->minimum() - 1);
    box->setSpecialValueText(QStringLiteral("—"));
    clear(box);
}

bool UnreadFields::hasValue(const QSpinBox *box)
{
    return box->value() != box->minimum();
}

void UnreadFields::show(QSpinBox *box, int value)
{
    // A value below the box's range shows as its lowest, never as "no value".
    box->setValue(qMax(value, box->minimum() + 1));
    box->setProperty(ValueRead, box->value());
}

void UnreadFields::show(QLineEdit *field, const QString &text)
{
    // Unmodified until the user edits it.
    field->setText(text);
}

void UnreadFields::forget(QSpinBox *box)
{
    const QVariant read = box->property(ValueRead);
    if (read.isValid() && read.toInt() == box->value())
        clear(box);
}

void UnreadFields::forget(QLineEdit *field)
{
    // setText, unlike clear, leaves the field unmodified.
    if (!field->isModified())
        field->setText(QString());
}

void UnreadFields::clear(QSpinBox *box)
{
    box->setValue(box->minimum());
    box->setProperty(ValueRead, QVariant());
}
