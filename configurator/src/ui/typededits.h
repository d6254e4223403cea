#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class QWidget;

// What the user typed into one part of a page and has not written yet: its fields show
// other values than the program last put there (a read, a write, or a read that failed and
// let go of a value), or edits kept elsewhere, such as a table's, are there. Closing the
// window, and a reload of the part that the user asks for, ask before such edits are lost;
// a load that comes by itself (a page or tab shown) leaves a part that holds them alone.
class TypedEdits : public QObject
{
    Q_OBJECT
public:
    // part names it as the user knows it, as in "Настройки сети". A child of page, where
    // pendingIn finds it.
    TypedEdits(const QString &part, QWidget *page);

    QString part() const { return m_part; }
    // Line edits, spin and time boxes, combo boxes and check boxes; what they show now is
    // not typed.
    void watch(const QList<QWidget *> &fields);
    // Edits kept elsewhere: edited tells whether there are any.
    void watch(std::function<bool()> edited);
    bool pending() const;
    // What the fields show is what the program holds: it was read or written.
    void settle();
    // Before a reload of this part that the user asked for: true when it holds no edits not
    // written, or the user agrees to lose them. "Нет" is the default.
    bool mayReload(QWidget *parent) const;

    // Put around the program's change of the fields, a read that failed among them: a field
    // it changed shows no edit any more, and one that still shows what the user typed
    // keeps its edit.
    class ProgramChange
    {
    public:
        explicit ProgramChange(TypedEdits &edits);
        ~ProgramChange();
        ProgramChange(const ProgramChange &) = delete;
        ProgramChange &operator=(const ProgramChange &) = delete;

    private:
        TypedEdits &m_edits;
        QHash<QWidget *, QVariant> m_typed;
    };

    // The parts in widget, itself included, that hold edits not written.
    static QStringList pendingIn(const QWidget *widget);
    // As mayReload, for every part in widget.
    static bool mayReload(const QWidget *widget, QWidget *parent);

private:
    static bool mayLose(const QStringList &parts, QWidget *parent);
    static QVariant shown(const QWidget *field);
    QHash<QWidget *, QVariant> typedValues() const;

    const QString m_part;
    // Each field with what the program put there last.
    QHash<QWidget *, QVariant> m_settled;
    std::vector<std::function<bool()>> m_edited;
};
