#include "Replacements.h"

#include "store/CodePage.h"

namespace diarytool {

namespace {

struct Replacement
{
    char32_t character;
    const char16_t *text;
};

// The near equivalents the README lists.
const Replacement table[] = {
    {U'\u2010', u"-"},      // hyphen
    {U'\u2011', u"-"},      // non-breaking hyphen
    {U'\u2012', u"-"},      // figure dash
    {U'\u2015', u"\u2014"}, // horizontal bar: the em dash
    {U'\u2212', u"-"},      // minus
    {U'\u2192', u"->"},       {U'\u2190', u"<-"},  {U'\u2194', u"<->"}, {U'\u21D2', u"=>"},
    {U'\u21D0', u"<="},       {U'\u21D4', u"<=>"}, {U'\u2264', u"<="},  {U'\u2265', u">="},
    {U'\u2260', u"!="},       {U'\u2248', u"~"},   {U'\u00D7', u"x"},   {U'\u00F7', u":"},
    {U'\u00BD', u"1/2"},      {U'\u00BC', u"1/4"}, {U'\u00BE', u"3/4"}, {U'\u2032', u"'"},
    {U'\u2033', u"\""},       {U'\u00B4', u"'"},   {U'\u201B', u"'"},   {U'\u201F', u"\""},
    {U'\u25CF', u"\u2022"},   // black circle: the bullet
    {U'\u2028', u"\r\n"},     // line separator
    {U'\u2029', u"\r\n\r\n"}, // paragraph separator
    {U'\u200B', u""},         // zero width space
    {U'\u200C', u""},         {U'\u200D', u""},    {U'\u2060', u""},    {U'\uFEFF', u""},
    {U'\u00DF', u"ss"},       {U'\u00E6', u"ae"},  {U'\u00C6', u"AE"},  {U'\u0153', u"oe"},
    {U'\u0152', u"OE"},       {U'\u00F8', u"o"},   {U'\u00D8', u"O"},   {U'\u0142', u"l"},
    {U'\u0141', u"L"},        {U'\u0111', u"d"},   {U'\u0110', u"D"},
};

} // namespace

std::optional<QString> replacementFor(char32_t character)
{
    for (const Replacement &row : table) {
        if (row.character == character)
            return QString::fromUtf16(row.text);
    }
    // Compatibility forms and marks: "é" is "e" and a mark, "²" is "2", a thin space a space.
    const QString one = QString::fromUcs4(&character, 1);
    QString plain;
    for (const QChar c : one.normalized(QString::NormalizationForm_KD)) {
        if (c.category() != QChar::Mark_NonSpacing)
            plain += c;
    }
    if (!plain.isEmpty() && plain != one && store::fitsCodePage(plain))
        return plain;
    return std::nullopt;
}

} // namespace diarytool
