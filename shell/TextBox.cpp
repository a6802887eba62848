#include "TextBox.h"

#include "Controls.h"

#include <QTextDocument>
#include <QTextOption>

#include <cstring>

namespace shell {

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
