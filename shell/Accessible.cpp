#include "Accessible.h"

#include "Controls.h"
#include "TextBox.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace shell {

namespace {

class PushLabelInterface : public QAccessibleWidget
{
public:
    explicit PushLabelInterface(PushLabel *label)
        : QAccessibleWidget(label, QAccessible::Button)
    {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const PushLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString &action) override
    {
        // From the event loop, as a click comes: the screen reader's call returns first, even
        // when the press opens a message box.
        if (action == pressAction())
            QMetaObject::invokeMethod(
                static_cast<PushLabel *>(widget()), &PushLabel::press, Qt::QueuedConnection);
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

class StaticTextBoxInterface : public QAccessibleWidget
{
public:
    explicit StaticTextBoxInterface(TextBox *box)
        : QAccessibleWidget(box, QAccessible::StaticText)
    {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const TextBox *>(widget())->toPlainText();
        return QAccessibleWidget::text(t);
    }

    // A disabled box never takes the focus, whatever its focus policy says.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = false;
        return state;
    }
};

QAccessibleInterface *interfaceFor(const QString &className, QObject *object)
{
    if (className == QLatin1String("shell::PushLabel"))
        return new PushLabelInterface(static_cast<PushLabel *>(object));
    // A window is named by its title.
    if (className == QLatin1String("shell::Screen"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    // A text box that takes no input (the reader's hint) is read, never typed into.
    if (className == QLatin1String("shell::TextBox")
        && !static_cast<QWidget *>(object)->isEnabled())
        return new StaticTextBoxInterface(static_cast<TextBox *>(object));
    return nullptr;
}

} // namespace

void installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(interfaceFor);
        return true;
    }();
    Q_UNUSED(installed)
}

} // namespace shell
