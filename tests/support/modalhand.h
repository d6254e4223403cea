#pragma once

#include <QApplication>
#include <QTimer>

#include <functional>

// Acts, as the user in front of it, on the next modal dialog of type T once it is up: a
// dialog's exec() runs its own event loop, so a test hands it the act beforehand. For
// Qt's own boxes and file dialogs, which only the real UiPrompts shows; the configurator's
// dialogs are answered through PromptRecorder::answerNextDialog.
//
//     ModalHand<QMessageBox> hand([](QMessageBox *box) { ... });
//     UiPrompts().question(nullptr, title, text);   // returns once the box is closed
//     QVERIFY(hand.done());
template<typename T>
class ModalHand
{
public:
    explicit ModalHand(std::function<void(T *)> act)
        : m_act(std::move(act))
    {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
                m_timer.stop();
                m_done = true;
                m_act(dialog);
            }
        });
        m_timer.start(5);
    }
    bool done() const { return m_done; }

private:
    std::function<void(T *)> m_act;
    QTimer m_timer;
    bool m_done = false;
};
