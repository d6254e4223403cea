#pragma once

#include <QLineEdit>
#include <QMessageBox>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// The one way the configurator asks the user something or tells them something: message
// boxes, questions, text input, file dialogs and its own dialogs. Pages reach it through the
// root, never call the static helpers of QMessageBox, QInputDialog or QFileDialog themselves
// and run their dialogs through dialog(), so that tests can put a recorder in its place
// (tests/support/promptrecorder.h).
//
// Every prompt is modal and runs a nested event loop until the user has answered; each one
// shown is written to the log. While one is shown, the watcher knows it (setWatcher).
class UiPrompts
{
public:
    // Told true before a prompt shows and false once it has been answered.
    using Watcher = std::function<void(bool shown)>;

    UiPrompts() = default;
    virtual ~UiPrompts() = default;
    UiPrompts(const UiPrompts &) = delete;
    UiPrompts &operator=(const UiPrompts &) = delete;

    void setWatcher(Watcher watcher) { m_watcher = std::move(watcher); }

    // A message box; returns the button pressed (the escape button when the box was
    // closed otherwise). parent may be null: the box is then a window of its own.
    QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon,
                                        const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton
                                        = QMessageBox::NoButton);

    // One line of text; ok tells whether the user accepted (an empty text when not).
    QString text(QWidget *parent, const QString &title, const QString &label,
                 QLineEdit::EchoMode echo, const QString &initialText, bool *ok);

    // The path of a file to read or to write; empty when the user cancelled.
    QString openFileName(QWidget *parent, const QString &caption, const QString &folder,
                         const QString &filter);
    QString saveFileName(QWidget *parent, const QString &caption, const QString &folder,
                         const QString &filter);
    // An existing folder, the dialog showing folders only; empty when the user cancelled.
    QString existingDirectory(QWidget *parent, const QString &caption, const QString &folder);
    // One of the configurator's own dialogs, run until the user closes it; its result,
    // QDialog::Accepted or QDialog::Rejected. The caller keeps the dialog and reads it after.
    int dialog(QDialog *dialog);

    // Shorthands for message().
    QMessageBox::StandardButton information(QWidget *parent, const QString &title,
                                            const QString &text,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                            QMessageBox::StandardButton defaultButton
                                            = QMessageBox::NoButton);
    QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton
                                        = QMessageBox::NoButton);
    QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text,
                                         QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                         QMessageBox::StandardButton defaultButton
                                         = QMessageBox::NoButton);
    QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                         QMessageBox::StandardButtons buttons
                                         = QMessageBox::Yes | QMessageBox::No,
                                         QMessageBox::StandardButton defaultButton
                                         = QMessageBox::NoButton);
    // A question whose Yes does what cannot be undone (closes the fiscal storage's archive,
    // clears the registers, cancels the open check, drops edits): Yes and No, with No as
    // the default, so that Enter, like Escape, leaves everything as it is. True only when
    // the user pressed Yes.
    bool confirmIrreversible(QWidget *parent, const QString &title, const QString &text);

protected:
    // What the user is shown and answers, one for each kind of prompt above.
    virtual QMessageBox::StandardButton execMessage(QWidget *parent, QMessageBox::Icon icon,
                                                    const QString &title, const QString &text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton);
    virtual QString execText(QWidget *parent, const QString &title, const QString &label,
                             QLineEdit::EchoMode echo, const QString &initialText, bool *ok);
    virtual QString execOpenFileName(QWidget *parent, const QString &caption, const QString &folder,
                                     const QString &filter);
    virtual QString execSaveFileName(QWidget *parent, const QString &caption, const QString &folder,
                                     const QString &filter);
    virtual QString execExistingDirectory(QWidget *parent, const QString &caption,
                                          const QString &folder);
    virtual int execDialog(QDialog *dialog);

private:
    class Shown;

    Watcher m_watcher;
};
