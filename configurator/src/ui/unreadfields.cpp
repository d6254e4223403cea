#include "ui/unreadfields.h"

#include <QSpinBox>

void UnreadFields::prepare(QSpinBox *box)
{
    box->setMinimum(box->minimum() - 1);
    box->setSpecialValueText(QStringLiteral("—"));
    box->setValue(box->minimum());
}

bool UnreadFields::isRead(const QSpinBox *box)
{
    return box->value() != box->minimum();
}
