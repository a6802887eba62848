#pragma once

#include <QPlainTextEdit>
#include <QString>

#include <functional>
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
    // Text() a piece at a time, in order, without making it whole: a long day is saved so.
    void textPieces(const std::function<void(QStringView piece)> &take) const;
    void setText(const QString &crLfText);
    // The text the box opens with. It goes into the document when the box is first shown, laid
    // out once at the box's own size rather than at a guessed one and then again; until then the
    // document is empty and Text() gives it.
    void setFirstText(const QString &crLfText);
    // Puts the first text into the document now, before the box is shown: for whoever reads the
    // document of a box not yet shown.
    void takeInFirstText();
    // Forgets the first text before the box is shown, for a text that is to take its place.
    void dropFirstText() { m_firstText.reset(); }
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
    void insertFromMimeData(const QMimeData *source) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Each block's text, whether it is the last, and whether the next block goes on with its
    // line (a split line), in order.
    void forEachBlock(
        const std::function<void(QStringView line, bool last, bool lineGoesOn)> &found) const;
    // Positions of the block separators that stand inside a line of the text, in order.
    QList<int> splitsInLines() const;
    // The position in Text() of a position in the document, and the other way round.
    qsizetype inText(int position) const;
    int inDocument(qsizetype offset) const;

    bool m_splitLines = false;
    // The text last given to setText(), while the document still holds just that.
    std::optional<QString> m_given;
    // The text given to setFirstText() while the box waits to be shown.
    std::optional<QString> m_firstText;
};

} // namespace shell
