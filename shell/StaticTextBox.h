#pragma once

#include <QFrame>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <vector>

namespace shell {

// A text box that takes no input, drawn as the text box draws it: its frame, its background and
// its lines laid out at its width. Without the document, the viewport and the scroll bars a text
// box makes, it costs a screen only the drawing of its lines.
class StaticTextBox : public QFrame
{
    Q_OBJECT

public:
    StaticTextBox(QWidget *parent, const QString &name, const QString &crLfText);

    // The text as the box shows it, each line break a "\n".
    const QString &text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void layOut();

    QString m_text;
    // One layout a line, as the text box lays out each of its blocks; made when first drawn.
    std::vector<std::unique_ptr<QTextLayout>> m_lines;
};

} // namespace shell
