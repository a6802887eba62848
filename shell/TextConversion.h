#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace shell {

// A piece of converted text holds at least this many characters, but for the last.
constexpr qsizetype pieceCharacters = 65536;

struct Conversion
{
    // In the document, where the first and the last block that go on with a split line start,
    // for each such line.
    QList<std::pair<qsizetype, qsizetype>> splits;
    bool asGiven = true; // the document's text written back gives the very text converted
};

// The document's text of a text: CR LF, lone CR and lone LF become one break each, every 64th
// of them a block's end and the others line separators, and with splitLines long lines are split.
// take() gets it in pieces, in order, on the caller's thread: at least one, each ending with a
// block once it holds pieceCharacters. Everything the conversion needs comes in as arguments.
Conversion convertForDocument(const QString &crLfText,
                              bool splitLines,
                              const std::function<void(const QString &piece)> &take);

} // namespace shell
