#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <vector>

namespace shell {

class TextBox;

// A text's blocks laid out as a text box lays them out, one layout a block.
struct LaidOutText
{
    std::vector<std::unique_ptr<QTextLayout>> lines;
    qreal height = 0;
};

// A text box's text drawn as the text box draws it: its frame, its background, its lines laid out
// at its width and its scroll bar. Without the document, the viewport and the scroll bars a text
// box makes, it costs a screen only the drawing of its lines.
class StaticTextBox : public QFrame
{
    Q_OBJECT

public:
    // A box that takes no input.
    StaticTextBox(QWidget *parent, const QString &name, const QString &crLfText);
    // Stands where box stands, hidden, with its first text, until the box is used: the focus, the
    // pointer or a screen reader brings the box in, and what brought it goes on to it.
    explicit StaticTextBox(TextBox *box);

    // The text as the box shows it, each line break a "\n".
    const QString &text() const { return m_text; }
    // Shows the box it stands for in its place, once.
    void handOver();
    bool standsIn() const { return m_standing; }
    // The stand-in of box, if one still stands in for it.
    static StaticTextBox *standInFor(const TextBox *box);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void handOver(Qt::FocusReason reason);
    void layOut();
    QRect scrollBarRect() const;
    QRect viewportRect() const;
    // Hands an event of the pointer on to the part of the box under it.
    void passOn(QEvent *event);

    QString m_text;
    // The text as the text box's document holds it.
    QString m_blocks;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_scrollBar = false;
    QPointer<TextBox> m_box;
    bool m_standing = false;
    // Laid out when first drawn, or found laid out by a stand-in before.
    std::shared_ptr<const LaidOutText> m_lines;
};

} // namespace shell
