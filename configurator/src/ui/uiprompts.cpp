#include "ui/uiprompts.h"

#include <QDebug>
#include <QFileDialog>
#include <QInputDialog>

QMessageBox::StandardButton UiPrompts::message(QWidget *parent, QMessageBox::Icon icon,
                                               const QString &title, const QString &text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton)
{
    qInfo().noquote() << "MESSAGE_BOX" << title << ":" << text;
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    const auto answer = QMessageBox::StandardButton(box.exec());
    qInfo() << "MESSAGE_BOX_ANSWER" << answer;
    return answer;
}

QString UiPrompts::text(QWidget *parent, const QString &title, const QString &label,
                        QLineEdit::EchoMode echo, const QString &initialText, bool *ok)
{
    qInfo().noquote() << "TEXT_INPUT" << title << ":" << label;
    return QInputDialog::getText(parent, title, label, echo, initialText, ok);
}

QString UiPrompts::openFileName(QWidget *parent, const QString &caption, const QString &folder,
                                const QString &filter)
{
    qInfo().noquote() << "OPEN_FILE_DIALOG" << caption;
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString UiPrompts::saveFileName(QWidget *parent, const QString &caption, const QString &folder,
                                const QString &filter)
{
    qInfo().noquote() << "SAVE_FILE_DIALOG" << caption;
    return QFileDialog::getSaveFileName(parent, caption, folder, filter);
}

QString UiPrompts::existingDirectory(QWidget *parent, const QString &caption, const QString &folder)
{
    qInfo().noquote() << "FOLDER_DIALOG" << caption;
    return QFileDialog::getExistingDirectory(parent, caption, folder, QFileDialog::ShowDirsOnly);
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
