#pragma once

#include <QPlainTextEdit>
#include <QString>

#include <optional>

namespace shell {

// A multi-line text box. Text() and setText() speak the files' CR LF; the box itself keeps "\n".
class TextBox : public QPlainTextEdit
{
    Q_OBJECT

public:
    enum ScrollBar { NoScrollBar, VerticalScrollBar };

    TextBox(QWidget *parent, const QString &name, ScrollBar scrollBar);

    QString Text() const;
    void setText(const QString &crLfText);
    void setCentred(bool centred);
    // Locked: the text can be selected and scrolled, not changed.
    void setLocked(bool locked);

    // Positions in Text(): where the selection starts and ends, and a part to select and bring
    // into view.
    qsizetype selectionStartInText() const;
    qsizetype selectionEndInText() const;
    void selectInText(qsizetype start, qsizetype length);

protected:
    QMimeData *createMimeDataFromSelection() const override;
    void changeEvent(QEvent *event) override;

private:
    // Positions of the block separators that stand inside a line of the text, in order.
    QList<int> splitsInLines() const;
    // The position in Text() of a position in the document, and the other way round.
    qsizetype inText(int position) const;
    int inDocument(qsizetype offset) const;

    bool m_splitLines = false;
    // The text last given to setText(), while the document still holds just that.
    std::optional<QString> m_given;
};

} // namespace shell
