/*
 * Finds texts that do not fit their widget by comparing the size the font needs with the room the
 * style leaves at the widget's present size. The widget must therefore have its final geometry,
 * font and style when cutTexts is called. Labels, buttons, combo boxes and group boxes are each
 * measured their own way, other widgets yield an empty list, and children are not visited.
 */
#include "support/cuttexts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>
#include <QTextDocument>
#include <QToolButton>

namespace ventrixtest {

namespace {

// The room that the style leaves a button for its text; a null rectangle for a button that
// shows no text.
QRect textRoom(const QAbstractButton *button)
{
    if (button->text().isEmpty())
        return QRect();
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    const QStyle *style = button->style();
    if (const auto *push = qobject_cast<const QPushButton *>(button)) {
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        QRect room = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // The icon and a gap of 4 pixels share the contents with the text: 100 pixels with a 16
        // pixel icon leave 80.
        if (!button->icon().isNull())
            room.setWidth(room.width() - button->iconSize().width() - 4);
        return room;
    }
    if (qobject_cast<const QCheckBox *>(button))
        return style->subElementRect(QStyle::SE_CheckBoxContents, &option, button);
    if (qobject_cast<const QRadioButton *>(button))
        return style->subElementRect(QStyle::SE_RadioButtonContents, &option, button);
    if (const auto *tool = qobject_cast<const QToolButton *>(button)) {
        // A tool button set to show only its icon falls back to its text when it has no icon, so
        // only one with an icon is passed over.
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
            return QRect();
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        return button->rect().adjusted(frame, frame, -frame, -frame);
    }
    return QRect();
}

} // namespace

QStringList cutTexts(const QWidget *widget)
{
    QStringList cut;
    const QFontMetrics metrics = widget->fontMetrics();
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        if (label->text().isEmpty())
            return cut;
        const int margin = label->margin();
        const QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
        QSize need;
        // heightForWidth counts the frame and margins too, so the part of the label outside the
        // room is taken off. With a label 40 high, a room of 32 and 56 asked for, the text needs
        // 48 and is cut. The width is left at 0 because the text wraps to it.
        if (label->wordWrap())
            need = QSize(0,
                         label->heightForWidth(label->width()) - label->height() + room.height());
        else if (label->textFormat() == Qt::PlainText
                 || (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text())))
            need = metrics.size(0, label->text());
        else
            need = label->minimumSizeHint() - (label->size() - room.size());
        if (need.width() > room.width() || need.height() > room.height())
            cut << label->text();
    } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
        const QRect room = textRoom(button);
        // Measures "&Save" as "Save", since the ampersand only marks the shortcut.
        const QSize need = metrics.size(Qt::TextShowMnemonic, button->text());
        // isNull holds only when width and height are both 0, so a room squeezed to no width alone
        // is still reported, while a button without a text to check is not.
        if (!room.isNull() && (need.width() > room.width() || need.height() > room.height()))
            cut << button->text();
    } else if (const auto *combo = qobject_cast<const QComboBox *>(widget)) {
        // The text of an editable box can be scrolled in its line edit, so it is not judged.
        if (combo->isEditable())
            return cut;
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.frame = combo->hasFrame();
        option.subControls = QStyle::SC_All;
        // The style draws the text a pixel in from each side of the field.
        const int room = combo->style()
                                 ->subControlRect(QStyle::CC_ComboBox, &option,
                                                  QStyle::SC_ComboBoxEditField, combo)
                                 .width()
                         - 2;
        // Checks every entry, not just the current one, as any may be chosen later; one box can
        // thus report several texts. In a room of 100, a text of 90 fits alone but not beside a 16
        // pixel icon, which brings the need to 110.
        for (int i = 0; i < combo->count(); ++i) {
            int need = metrics.horizontalAdvance(combo->itemText(i));
            if (!combo->itemIcon(i).isNull())
                need += combo->iconSize().width() + 4;
            if (need > room)
                cut << combo->itemText(i);
        }
    } else if (const auto *box = qobject_cast<const QGroupBox *>(widget)) {
        if (box->title().isEmpty())
            return cut;
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.textAlignment = box->alignment();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        // The check box takes space beside the title, so the style has to know of it to place the
        // label.
        if (box->isCheckable())
            option.subControls |= QStyle::SC_GroupBoxCheckBox;
        if (box->isFlat())
            option.features |= QStyleOptionFrame::Flat;
        const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxLabel, box);
        // A title is cut either when its rectangle leaves the box or when the style has made that
        // rectangle narrower than the text.
        if (!box->rect().contains(title) || title.width() < metrics.horizontalAdvance(box->title()))
            cut << box->title();
    }
    return cut;
}

} // namespace ventrixtest
