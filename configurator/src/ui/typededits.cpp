/*
 * Finds unwritten edits by comparing what each watched field shows with the value remembered for
 * it in m_settled. watch and settle take that value anew, and ProgramChange does so selectively
 * around a change made by the program. pending adds the callbacks for edits kept outside the
 * fields, and both mayReload overloads end in mayLose, which asks the user.
 */
#include "ui/typededits.h"

#include "frcfgroot.h"
#include "ui/uiprompts.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

TypedEdits::TypedEdits(const QString &part, QWidget *page)
    : QObject(page)
    , m_part(part)
{ }

void TypedEdits::watch(const QList<QWidget *> &fields)
{
    // Watching a field again replaces its remembered value.
    for (QWidget *field : fields)
        m_settled.insert(field, shown(field));
}

void TypedEdits::watch(std::function<bool()> edited)
{
    m_edited.push_back(std::move(edited));
}

bool TypedEdits::pending() const
{
    if (!typedValues().isEmpty())
        return true;
    for (const std::function<bool()> &edited : m_edited) {
        if (edited())
            return true;
    }
    return false;
}

// Covers the fields only: a callback goes on reporting edits until its own source has none.
void TypedEdits::settle()
{
    for (auto field = m_settled.begin(); field != m_settled.end(); ++field)
        field.value() = shown(field.key());
}

QHash<QWidget *, QVariant> TypedEdits::typedValues() const
{
    QHash<QWidget *, QVariant> typed;
    for (auto field = m_settled.cbegin(); field != m_settled.cend(); ++field) {
        const QVariant now = shown(field.key());
        // An edit taken back does not count: with "10" remembered, typing "12" and then "10"
        // leaves nothing pending.
        if (now != field.value())
            typed.insert(field.key(), now);
    }
    return typed;
}

QVariant TypedEdits::shown(const QWidget *field)
{
    // A spin box's text, not its value: a number still being typed counts too.
    if (const auto *line = qobject_cast<const QLineEdit *>(field))
        return line->text();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(field))
        return spin->text();
    // Index and text together: text typed into an editable box counts even while the index stays
    // the same.
    if (const auto *combo = qobject_cast<const QComboBox *>(field))
        return QVariantList {combo->currentIndex(), combo->currentText()};
    if (const auto *box = qobject_cast<const QCheckBox *>(field))
        return int(box->checkState());
    // Another kind of widget gives the same invalid value each time, so it never shows as edited.
    return QVariant();
}

// The edits must be noted before the program touches the fields, since the destructor compares
// against them.
TypedEdits::ProgramChange::ProgramChange(TypedEdits &edits)
    : m_edits(edits)
    , m_typed(edits.typedValues())
{ }

TypedEdits::ProgramChange::~ProgramChange()
{
    for (auto field = m_edits.m_settled.begin(); field != m_edits.m_settled.end(); ++field) {
        const QVariant now = shown(field.key());
        const auto typed = m_typed.constFind(field.key());
        // Say "1" is remembered and the user typed "2". If the field still shows "2", "1" stays
        // remembered and the edit stays pending; if the program put "3" there, "3" is remembered
        // and the edit is gone. A field without an edit takes whatever it shows now.
        if (typed == m_typed.constEnd() || typed.value() != now)
            field.value() = now;
    }
}

QStringList TypedEdits::pendingIn(const QWidget *widget)
{
    QStringList parts;
    for (const TypedEdits *edits : widget->findChildren<TypedEdits *>()) {
        if (edits->pending())
            parts << edits->part();
    }
    return parts;
}

bool TypedEdits::mayReload(QWidget *parent) const
{
    return mayLose(pending() ? QStringList {m_part} : QStringList(), parent);
}

bool TypedEdits::mayReload(const QWidget *widget, QWidget *parent)
{
    return mayLose(pendingIn(widget), parent);
}

bool TypedEdits::mayLose(const QStringList &parts, QWidget *parent)
{
    // An empty list means nothing can be lost, so the answer is yes without a prompt.
    return parts.isEmpty()
           || RootSingleton<FrCfgRoot>::instance()->prompts().confirmIrreversible(
                   parent, tr("Внимание"),
                   tr("Изменения не записаны (%1). Загрузить заново? Изменения будут потеряны.")
                           .arg(parts.join(QStringLiteral(", "))));
}
