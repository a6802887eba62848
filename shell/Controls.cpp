#include "Controls.h"

#include "store/Store.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QTextDocument>
#include <QTextOption>
#include <QVariant>

#include <cstring>

namespace shell {

QColor systemWindowColour()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Window);
}

QColor systemWindowTextColour()
{
    return QApplication::palette().color(QPalette::Active, QPalette::WindowText);
}

void setBackColor(QWidget *control, const QColor &colour)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    control->setPalette(palette);
    control->setAutoFillBackground(true);
}

void setForeColor(QWidget *control, const QColor &colour)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    control->setPalette(palette);
}

QColor backColor(const QWidget *control)
{
    return control->palette().color(QPalette::Active, QPalette::Window);
}

QColor foreColor(const QWidget *control)
{
    return control->palette().color(QPalette::Active, QPalette::WindowText);
}

void setTag(QObject *control, const QString &value)
{
    control->setProperty("Tag", value);
}

QString tag(const QObject *control)
{
    return control->property("Tag").toString();
}

QFont msSansSerif(bool bold)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8.25);
    font.setBold(bold);
    return font;
}

QFont arialNarrow(qreal pointSize)
{
    QFont font(QStringLiteral("Arial Narrow"));
    font.setPointSizeF(pointSize);
    return font;
}

void installFontSubstitutes()
{
    // Liberation's faces keep the metrics of the named ones, so the texts fit their labels.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial Narrow"),
                              QStringLiteral("Liberation Sans Narrow"));
}

TextBox::TextBox(QWidget *parent, const QString &name, ScrollBar scrollBar)
    : QPlainTextEdit(parent)
{
    setObjectName(name);
    setTag(this, QString());
    setVerticalScrollBarPolicy(scrollBar == VerticalScrollBar ? Qt::ScrollBarAlwaysOn
                                                              : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

QString TextBox::Text() const
{
    // toPlainText() would turn no-break spaces into spaces and so change a text saved unedited.
    // Every kind of line break becomes CR LF, in one pass: a long text has many.
    const QString raw = document()->toRawText();
    const auto isBreak = [](QChar c) {
        return c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    };
    QString text(raw.size() * 2, Qt::Uninitialized);
    QChar *out = text.data();
    const QChar *in = raw.constData();
    const QChar *const end = in + raw.size();
    for (; in != end; ++in) {
        if (isBreak(*in)) {
            *out++ = u'\r';
            *out++ = u'\n';
        } else if (*in != u'\r' || in + 1 == end || !isBreak(in[1])) {
            *out++ = *in;
        }
    }
    text.truncate(out - text.constData());
    return text;
}

void TextBox::setText(const QString &crLfText)
{
    // A text document pays for every block it holds, so only every 64th line break starts a
    // block and the others are line separators within one: a day file of ten megabytes then
    // shows in a tenth of the time. Text() reads both as line breaks, so the text is the same.
    const QStringView from(crLfText);
    QString text(from.size(), Qt::Uninitialized);
    QChar *out = text.data();
    const auto copy = [&out, &from](qsizetype start, qsizetype length) {
        std::memcpy(static_cast<void *>(out), from.data() + start, size_t(length) * sizeof(QChar));
        out += length;
    };
    int lines = 0;
    qsizetype start = 0;
    for (qsizetype at = from.indexOf(u'\n'); at >= 0; at = from.indexOf(u'\n', start)) {
        copy(start, at > start && from[at - 1] == u'\r' ? at - 1 - start : at - start);
        *out++ = ++lines % 64 != 0 ? QChar(QChar::LineSeparator) : QChar(u'\n');
        start = at + 1;
    }
    copy(start, from.size() - start);
    text.truncate(out - text.constData());
    setPlainText(text);
}

void TextBox::setCentred(bool centred)
{
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(centred ? Qt::AlignHCenter : Qt::AlignLeft);
    document()->setDefaultTextOption(option);
}

void TextBox::setLocked(bool locked)
{
    setReadOnly(locked);
    if (locked)
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

} // namespace shell
