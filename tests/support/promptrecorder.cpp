/*
 * Answers message boxes, text inputs, file choosers and dialogs without a user, and keeps a record
 * of each prompt. Answers are queued beforehand; an exec method builds a Prompt, settles its
 * answer from the matching queue and passes it to record(), which stores it and calls whileShown.
 * With nothing queued a prompt is dismissed, so answers must be in place before the tested code
 * prompts. Dialogs differ: they are really shown, and a queued act works on them before the result
 * is read.
 */
#include "support/promptrecorder.h"

namespace {

// Picks the answer for a message box nobody prepared, the most declining button first:
// Yes|No|Cancel gives Cancel, Yes|No gives No. Without any of the three the lowest button bit
// wins, so Save|Discard gives Save.
QMessageBox::StandardButton escapeButton(QMessageBox::StandardButtons buttons)
{
    for (QMessageBox::StandardButton button :
         {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok}) {
        if (buttons.testFlag(button))
            return button;
    }
    // Each standard button is a single bit, so doubling visits them all in ascending order.
    for (int bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1) {
        if (buttons.testFlag(QMessageBox::StandardButton(bit)))
            return QMessageBox::StandardButton(bit);
    }
    return QMessageBox::NoButton;
}

} // namespace

void PromptRecorder::answerNext(QMessageBox::StandardButton button)
{
    // All message boxes share this queue, first in, first out. An answer left unused goes to the
    // next box, and it is not compared with the buttons that box offers.
    m_buttons.enqueue(button);
}

void PromptRecorder::answerNextText(const QString &text)
{
    // An empty text still counts as an accepted input, because execText() looks at whether the
    // queue has an entry and not at the text.
    m_texts.enqueue(text);
}

void PromptRecorder::answerNextFile(const QString &path)
{
    // Open, save and folder choosers all draw from this one queue, in the order they are prompted.
    m_files.enqueue(path);
}

PromptRecorder::Prompt PromptRecorder::last() const
{
    return m_prompts.isEmpty() ? Prompt() : m_prompts.last();
}

void PromptRecorder::clear()
{
    m_prompts.clear();
    m_buttons.clear();
    m_texts.clear();
    m_files.clear();
    // Unused answers and acts go together with the records; otherwise they would answer prompts of
    // whatever runs next.
    m_dialogActs.clear();
    whileShown = nullptr;
}

void PromptRecorder::record(Prompt prompt, QWidget *parent)
{
    prompt.parent = parent;
    prompt.hadParent = parent != nullptr;
    // Stored before the look runs, so last() already returns this prompt from inside whileShown.
    m_prompts.append(prompt);
    // A copy: the look may put another one in place, or prompt again itself.
    if (const auto look = whileShown)
        look(prompt);
}

QMessageBox::StandardButton PromptRecorder::execMessage(QWidget *parent, QMessageBox::Icon icon,
                                                        const QString &title, const QString &text,
                                                        QMessageBox::StandardButtons buttons,
                                                        QMessageBox::StandardButton defaultButton)
{
    Prompt prompt;
    prompt.kind = Prompt::Message;
    prompt.icon = icon;
    prompt.title = title;
    prompt.text = text;
    prompt.buttons = buttons;
    prompt.defaultButton = defaultButton;
    // Taken off the queue before record(), so a message box raised from the look gets the next
    // answer and not this one.
    prompt.answer = m_buttons.isEmpty() ? escapeButton(buttons) : m_buttons.dequeue();
    record(prompt, parent);
    return prompt.answer;
}

QString PromptRecorder::execText(QWidget *parent, const QString &title, const QString &label,
                                 QLineEdit::EchoMode echo, const QString &initialText, bool *ok)
{
    Prompt prompt;
    prompt.kind = Prompt::Text;
    prompt.title = title;
    prompt.text = label;
    prompt.echo = echo;
    prompt.initial = initialText;
    const bool accepted = !m_texts.isEmpty();
    prompt.answer = accepted ? QMessageBox::Ok : QMessageBox::Cancel;
    record(prompt, parent);
    if (ok)
        *ok = accepted;
    return accepted ? m_texts.dequeue() : QString();
}

QString PromptRecorder::execOpenFileName(QWidget *parent, const QString &caption,
                                         const QString &folder, const QString &filter)
{
    return file(Prompt::OpenFile, parent, caption, folder, filter);
}

QString PromptRecorder::execSaveFileName(QWidget *parent, const QString &caption,
                                         const QString &folder, const QString &filter)
{
    return file(Prompt::SaveFile, parent, caption, folder, filter);
}

QString PromptRecorder::execExistingDirectory(QWidget *parent, const QString &caption,
                                              const QString &folder)
{
    return file(Prompt::Folder, parent, caption, folder, QString());
}

int PromptRecorder::execDialog(QDialog *dialog)
{
    Prompt prompt;
    prompt.kind = Prompt::Dialog;
    prompt.title = dialog->windowTitle();
    prompt.dialogClass = QString::fromLatin1(dialog->metaObject()->className());
    // A dialog object may be run more than once. Without the reset, one accepted earlier and now
    // merely hidden would report Accepted again.
    dialog->setResult(QDialog::Rejected);
    dialog->show();
    // Where it is kept, whatever the look or the act prompts meanwhile.
    const int index = m_prompts.size();
    record(prompt, dialog->parentWidget());
    // The act leaves the queue before it is called, so a dialog opened from within it takes the
    // following act.
    if (!m_dialogActs.isEmpty())
        m_dialogActs.dequeue()(dialog);
    // A dialog that nobody closed counts as rejected and does not stay on the screen.
    if (dialog->isVisible())
        dialog->reject();
    const int result = dialog->result();
    // The answer is known only now, after the record was made. Prompts raised meanwhile sit behind
    // this one, hence the index and not the last entry; a clear() from the act can leave the list
    // too short for it.
    if (index < m_prompts.size())
        m_prompts[index].answer
                = result == QDialog::Accepted ? QMessageBox::Ok : QMessageBox::Cancel;
    return result;
}

// Common path of the three choosers: the start folder is recorded as the initial value, and an
// empty string is returned for a cancelled choice.
QString PromptRecorder::file(Prompt::Kind kind, QWidget *parent, const QString &caption,
                             const QString &folder, const QString &filter)
{
    Prompt prompt;
    prompt.kind = kind;
    prompt.title = caption;
    prompt.initial = folder;
    prompt.filter = filter;
    const bool chosen = !m_files.isEmpty();
    prompt.answer = chosen ? QMessageBox::Ok : QMessageBox::Cancel;
    record(prompt, parent);
    return chosen ? m_files.dequeue() : QString();
}
