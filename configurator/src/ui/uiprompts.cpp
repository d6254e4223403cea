/*
 * Runs the program's modal prompts, reports to a watcher while one is open, and logs them. Each
 * entry point, such as message or openFileName, creates a Shown and then calls its exec
 * counterpart, which writes to the log and runs the Qt dialog. information, warning, critical and
 * question differ only in the icon they pass to message, and confirmIrreversible builds on
 * question. The exec methods do not tell the watcher themselves, so a call that goes straight to
 * one of them is not reported.
 */
#include "ui/uiprompts.h"

#include "ui/titledmessagebox.h"

#include <QDebug>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>

// The watcher hears of the prompt for as long as it is shown.
class UiPrompts::Shown
{
public:
    // A watcher is optional: an empty function is skipped here and in the destructor.
    explicit Shown(const Watcher &watcher)
        : m_watcher(watcher)
    {
        if (m_watcher)
            m_watcher(true);
    }
    // Runs on every way out of the scope, an exception included, so a watcher that was told true
    // is also told false.
    ~Shown()
    {
        if (m_watcher)
            m_watcher(false);
    }
    // A copy would report the end of the same prompt a second time.
    Shown(const Shown &) = delete;
    Shown &operator=(const Shown &) = delete;

private:
    // A copy: the prompt's nested event loop may install another watcher meanwhile.
    const Watcher m_watcher;
};

QMessageBox::StandardButton UiPrompts::message(QWidget *parent, QMessageBox::Icon icon,
                                               const QString &title, const QString &text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton)
{
    // The object needs a name: an unnamed temporary would be destroyed at the end of this
    // statement, telling the watcher that the prompt was over before it opened.
    const Shown shown(m_watcher);
    return execMessage(parent, icon, title, text, buttons, defaultButton);
}

QString UiPrompts::text(QWidget *parent, const QString &title, const QString &label,
                        QLineEdit::EchoMode echo, const QString &initialText, bool *ok)
{
    const Shown shown(m_watcher);
    // ok tells an accepted empty text from a cancelled input, as the returned string is empty in
    // both cases.
    return execText(parent, title, label, echo, initialText, ok);
}

QString UiPrompts::openFileName(QWidget *parent, const QString &caption, const QString &folder,
                                const QString &filter)
{
    const Shown shown(m_watcher);
    // An empty string means that the user cancelled; the same holds for the other file and folder
    // prompts.
    return execOpenFileName(parent, caption, folder, filter);
}

QString UiPrompts::saveFileName(QWidget *parent, const QString &caption, const QString &folder,
                                const QString &filter)
{
    const Shown shown(m_watcher);
    return execSaveFileName(parent, caption, folder, filter);
}

QString UiPrompts::existingDirectory(QWidget *parent, const QString &caption, const QString &folder)
{
    const Shown shown(m_watcher);
    return execExistingDirectory(parent, caption, folder);
}

// The dialog stays the caller's: it is run here but not deleted. It must not be null, because
// execDialog reads its class name before running it.
int UiPrompts::dialog(QDialog *dialog)
{
    const Shown shown(m_watcher);
    return execDialog(dialog);
}

QMessageBox::StandardButton UiPrompts::execMessage(QWidget *parent, QMessageBox::Icon icon,
                                                   const QString &title, const QString &text,
                                                   QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton)
{
    // Logged before the box opens, so the log already shows the message while the program waits
    // for an answer. noquote keeps quotation marks from being put around the strings.
    qInfo().noquote() << "MESSAGE_BOX" << title << ":" << text;
    TitledMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    // exec returns the pressed standard button as an int, hence the cast; it also lets the log
    // print the button's name.
    const auto answer = QMessageBox::StandardButton(box.exec());
    qInfo() << "MESSAGE_BOX_ANSWER" << answer;
    return answer;
}

QString UiPrompts::execText(QWidget *parent, const QString &title, const QString &label,
                            QLineEdit::EchoMode echo, const QString &initialText, bool *ok)
{
    // Only the title and the label are logged. Neither initialText nor what the user enters may be
    // added here, since echo can be a password mode.
    qInfo().noquote() << "TEXT_INPUT" << title << ":" << label;
    return QInputDialog::getText(parent, title, label, echo, initialText, ok);
}

QString UiPrompts::execOpenFileName(QWidget *parent, const QString &caption, const QString &folder,
                                    const QString &filter)
{
    // The caption alone is logged, not the path that is chosen.
    qInfo().noquote() << "OPEN_FILE_DIALOG" << caption;
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString UiPrompts::execSaveFileName(QWidget *parent, const QString &caption, const QString &folder,
                                    const QString &filter)
{
    qInfo().noquote() << "SAVE_FILE_DIALOG" << caption;
    // The Qt dialog itself asks before an existing file is picked, as no option here turns that
    // off.
    return QFileDialog::getSaveFileName(parent, caption, folder, filter);
}

QString UiPrompts::execExistingDirectory(QWidget *parent, const QString &caption,
                                         const QString &folder)
{
    qInfo().noquote() << "FOLDER_DIALOG" << caption;
    return QFileDialog::getExistingDirectory(parent, caption, folder, QFileDialog::ShowDirsOnly);
}

int UiPrompts::execDialog(QDialog *dialog)
{
    // The meta-object gives the class of the actual dialog, so a TextEditDialog is logged by that
    // name although the parameter is a QDialog.
    qInfo().noquote() << "DIALOG" << dialog->metaObject()->className();
    // Blocks in a nested event loop until the dialog is closed. The result is 1 for accepted, 0
    // for rejected, or another number that the dialog passed to done().
    const int result = dialog->exec();
    qInfo() << "DIALOG_RESULT" << result;
    return result;
}

QMessageBox::StandardButton UiPrompts::information(QWidget *parent, const QString &title,
                                                   const QString &text,
                                                   QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton)
{
    return message(parent, QMessageBox::Information, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton UiPrompts::warning(QWidget *parent, const QString &title,
                                               const QString &text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton)
{
    return message(parent, QMessageBox::Warning, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton UiPrompts::critical(QWidget *parent, const QString &title,
                                                const QString &text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton)
{
    return message(parent, QMessageBox::Critical, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton UiPrompts::question(QWidget *parent, const QString &title,
                                                const QString &text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton)
{
    return message(parent, QMessageBox::Question, title, text, buttons, defaultButton);
}

bool UiPrompts::confirmIrreversible(QWidget *parent, const QString &title, const QString &text)
{
    // Only an explicit Yes gives true. No is the default button for Enter, and as the only button
    // with a declining role it is also what Escape or closing the box gives.
    return question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}
