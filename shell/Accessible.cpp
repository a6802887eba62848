#include "Accessible.h"

#include "Controls.h"
#include "StaticTextBox.h"
#include "TextBox.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWidget>

#include <functional>
#include <utility>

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
    StaticTextBoxInterface(QWidget *box, std::function<QString()> shown)
        : QAccessibleWidget(box, QAccessible::StaticText)
        , m_shown(std::move(shown))
    {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return m_shown();
        return QAccessibleWidget::text(t);
    }

    // A disabled box never takes the focus, whatever its focus policy says.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = false;
        return state;
    }

private:
    std::function<QString()> m_shown;
};

// Brought in from the accessibility's own calls, the box is shown once they are over.
void handOverSoon(StaticTextBox *standIn)
{
    QMetaObject::invokeMethod(
        standIn, [standIn] { standIn->handOver(); }, Qt::QueuedConnection);
}

// Qt makes an interface for every control it shows, listened to or not: the picture of a box is
// brought in only once a screen reader asks it something, and meanwhile answers as the box.
class StandInInterface : public QAccessibleWidget
{
public:
    explicit StandInInterface(StaticTextBox *standIn)
        : QAccessibleWidget(standIn, QAccessible::EditableText)
    {}

    QAccessible::Role role() const override
    {
        asked();
        return QAccessible::EditableText;
    }

    QString text(QAccessible::Text t) const override
    {
        asked();
        if (t == QAccessible::Value)
            return static_cast<const StaticTextBox *>(widget())->text();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        asked();
        return QAccessibleWidget::state();
    }

private:
    void asked() const
    {
        auto *standIn = static_cast<StaticTextBox *>(widget());
        if (standIn->standsIn())
            handOverSoon(standIn);
    }
};

class NoticeInterface : public QAccessibleObject
{
public:
    explicit NoticeInterface(Notice *notice)
        : QAccessibleObject(notice)
    {}

    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(object()->parent());
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? static_cast<const Notice *>(object())->text() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }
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
        && !static_cast<QWidget *>(object)->isEnabled()) {
        auto *box = static_cast<TextBox *>(object);
        return new StaticTextBoxInterface(box, [box] { return box->toPlainText(); });
    }
    if (className == QLatin1String("shell::TextBox")) {
        // A box a picture stands in for is brought in once a screen reader asks for it; meanwhile
        // its document holds what the picture shows.
        auto *box = static_cast<TextBox *>(object);
        if (StaticTextBox *standIn = StaticTextBox::standInFor(box)) {
            box->takeInFirstText();
            handOverSoon(standIn);
        }
    }
    if (className == QLatin1String("shell::StaticTextBox")) {
        auto *box = static_cast<StaticTextBox *>(object);
        if (box->standsIn())
            return new StandInInterface(box);
        return new StaticTextBoxInterface(box, [box] { return box->text(); });
    }
    if (className == QLatin1String("shell::Notice"))
        return new NoticeInterface(static_cast<Notice *>(object));
    return nullptr;
}

// Whoever had the events before us: a test's recorder, or no one (then the platform's bridge).
QAccessible::UpdateHandler passedOnTo = nullptr;

void keepSecrets(QAccessibleEvent *event);

void passOn(QAccessibleEvent *event)
{
    if (passedOnTo) {
        passedOnTo(event);
        return;
    }
    // Qt gave the table its model change before it called us, and a second pass would give it
    // again; no platform's bridge takes the event.
    if (event->type() == QAccessible::TableModelChanged)
        return;
    // With no handler installed, updateAccessibility() hands the event to the platform's bridge.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(keepSecrets);
}

// As many mask characters as the text had, as the box itself shows them.
QString masked(const QLineEdit *box, const QString &text)
{
    QStyleOptionFrame option;
    option.initFrom(box);
    const int mask = box->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, &option, box);
    return QString(text.size(), QChar(mask));
}

// A line edit in password mode reads back no text, but the events of its editing carry the very
// characters typed, removed or set, to every assistive client: those go on masked.
void keepSecrets(QAccessibleEvent *event)
{
    const auto *box = qobject_cast<const QLineEdit *>(event->object());
    if (!box || box->echoMode() == QLineEdit::Normal) {
        passOn(event);
        return;
    }
    QObject *object = event->object();
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto *inserted = static_cast<const QAccessibleTextInsertEvent *>(event);
        QAccessibleTextInsertEvent mask(
            object, inserted->changePosition(), masked(box, inserted->textInserted()));
        mask.setCursorPosition(inserted->cursorPosition());
        passOn(&mask);
        break;
    }
    case QAccessible::TextRemoved: {
        const auto *removed = static_cast<const QAccessibleTextRemoveEvent *>(event);
        QAccessibleTextRemoveEvent mask(
            object, removed->changePosition(), masked(box, removed->textRemoved()));
        mask.setCursorPosition(removed->cursorPosition());
        passOn(&mask);
        break;
    }
    case QAccessible::TextUpdated: {
        const auto *updated = static_cast<const QAccessibleTextUpdateEvent *>(event);
        QAccessibleTextUpdateEvent mask(object,
                                        updated->changePosition(),
                                        masked(box, updated->textRemoved()),
                                        masked(box, updated->textInserted()));
        mask.setCursorPosition(updated->cursorPosition());
        passOn(&mask);
        break;
    }
    default:
        passOn(event);
        break;
    }
}

} // namespace

void installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(interfaceFor);
        passedOnTo = QAccessible::installUpdateHandler(keepSecrets);
        return true;
    }();
    Q_UNUSED(installed)
}

} // namespace shell

namespace shell {

Notice::Notice(QWidget *window, const QString &name)
    : QObject(window)
{
    setObjectName(name);
}

void Notice::say(const QString &text)
{
    m_text = text;
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    emit said(text);
}

} // namespace shell
