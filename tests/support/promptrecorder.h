#pragma once

#include "ui/uiprompts.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QQueue>

#include <functional>

// Stands in for the configurator's prompts in tests: keeps every prompt a page opens and
// answers it at once from a script. The test root (ventrixtestroot.h) installs one.
//
//     PromptRecorder &prompts = ventrixtest::prompts();
//     prompts.answerNext(QMessageBox::Yes);     // the next message box
//     prompts.answerNextText("comment");        // the next text input, accepted
//     prompts.answerNextFile("/tmp/a.bin");     // the next file or folder dialog
//     prompts.answerNextDialog<AgentKindSelectDialog>([](AgentKindSelectDialog *dialog) {
//         ... fills it in and presses its OK button, as the user would ...
//     });
//     ... the page asks ...
//     QCOMPARE(prompts.count(), 1);
//     QCOMPARE(prompts.last().title, QStringLiteral("Внимание"));
//     QCOMPARE(prompts.last().icon, QMessageBox::Warning);
//
// A prompt without a scripted answer gets what a user who closes it gives: the escape
// button of a message box (Cancel, No or Ok, whichever it has, else its first button), a
// cancelled text input, no file, a dialog closed (rejected).
class PromptRecorder : public UiPrompts
{
public:
    struct Prompt
    {
        enum Kind { Message, Text, OpenFile, SaveFile, Folder, Dialog };
        Kind kind = Message;
        QPointer<QWidget> parent;
        bool hadParent = false;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Title or caption; the text of a box or the label of a text input.
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QLineEdit::EchoMode echo = QLineEdit::Normal;
        // The initial text of a text input, the start folder of a file dialog.
        QString initial;
        QString filter;
        // The class of a dialog.
        QString dialogClass;
        // What the recorder answered.
        QMessageBox::StandardButton answer = QMessageBox::NoButton;
    };

    void answerNext(QMessageBox::StandardButton button);
    void answerNextText(const QString &text);
    void answerNextFile(const QString &path);
    // The next dialog, shown, gets the act; one still up after it is closed (rejected). A
    // dialog of another class than T is only closed.
    template<typename T>
    void answerNextDialog(std::function<void(T *)> act)
    {
        m_dialogActs.enqueue([act](QDialog *dialog) {
            if (T *shown = qobject_cast<T *>(dialog))
                act(shown);
        });
    }

    QList<Prompt> prompts() const { return m_prompts; }
    int count() const { return m_prompts.size(); }
    // The last prompt; an empty one when there was none.
    Prompt last() const;
    // Forgets the prompts and the answers not used.
    void clear();

    // Runs inside every prompt before it is answered: a test looks at what the user sees
    // while the prompt is shown. clear() forgets it.
    std::function<void(const Prompt &)> whileShown;

protected:
    QMessageBox::StandardButton execMessage(QWidget *parent, QMessageBox::Icon icon,
                                            const QString &title, const QString &text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton) override;
    QString execText(QWidget *parent, const QString &title, const QString &label,
                     QLineEdit::EchoMode echo, const QString &initialText, bool *ok) override;
    QString execOpenFileName(QWidget *parent, const QString &caption, const QString &folder,
                             const QString &filter) override;
    QString execSaveFileName(QWidget *parent, const QString &caption, const QString &folder,
                             const QString &filter) override;
    QString execExistingDirectory(QWidget *parent, const QString &caption,
                                  const QString &folder) override;
    int execDialog(QDialog *dialog) override;

private:
    QString file(Prompt::Kind kind, QWidget *parent, const QString &caption, const QString &folder,
                 const QString &filter);
    void record(Prompt prompt, QWidget *parent);

    QList<Prompt> m_prompts;
    QQueue<QMessageBox::StandardButton> m_buttons;
    QQueue<QString> m_texts;
    QQueue<QString> m_files;
    QQueue<std::function<void(QDialog *)>> m_dialogActs;
};
