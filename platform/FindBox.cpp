/*
 * Asks for the text to find in a modal box and waits until it closes. Accepting returns the line
 * as typed, possibly empty; cancelling, Esc or closing the window returns nullopt, so callers can
 * tell an empty search from none.
 */
#include "FindBox.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

std::optional<QString>
findBoxDialog(const QString &prompt, const QString &text, const QString &title)
{
    // Over the window the user works in, which takes the keyboard back when the box goes (with no
    // window manager to hand it back, keys would go nowhere).
    const QPointer<QWidget> owner = QApplication::activeWindow();
    QDialog box(owner);
    box.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&box);
    // Keeps the box at its layout's preferred size, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto *label = new QLabel(prompt, &box);
    // Otherwise a prompt that looks like markup would be rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    auto *line = new QLineEdit(text, &box);
    line->setMinimumWidth(line->fontMetrics().averageCharWidth() * 40);
    // Typing replaces the earlier text at once.
    line->selectAll();
    label->setBuddy(line);
    auto *buttons = new QDialogButtonBox(&box);
    QPushButton *find = buttons->addButton(QStringLiteral("Найти"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    // Enter in the line presses this button.
    find->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(line);
    layout->addWidget(buttons);
    line->setFocus();
    const bool accepted = box.exec() == QDialog::Accepted;
    box.hide();
    // Null if no window was active or it was destroyed meanwhile.
    if (owner)
        owner->activateWindow();
    if (!accepted)
        return std::nullopt;
    return line->text();
}

} // namespace platform
