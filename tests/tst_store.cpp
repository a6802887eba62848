/*
 * Checks how the diary is kept on disk, without any screen: naming day files, turning text into
 * Windows-1251 bytes and back, saving, reading settings and listing folders. Tests that touch
 * files work in a temporary folder of their own, write raw bytes there, call the store and read
 * the raw bytes back, so line breaks and encoding are checked exactly. Saves over an open day take
 * a Shown, which holds what the screen last knew of the file and is brought up to date by a save,
 * and a callback that stands for the user's answer. The character tests use decode(allBytes()) as
 * their table, with a byte's value as the index.
 */
#include "FileBytes.h"
#include "store/CodePage.h"
#include "store/Diary.h"
#include "store/DiaryFolders.h"
#include "store/Listing.h"
#include "store/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#ifdef Q_OS_WIN
#include <utility>

#include <windows.h>
#endif

using namespace store;

namespace {

// The date is handed to the store as text, so the tests do not depend on the clock.
const QString today = QStringLiteral("02.04.2012");

// The 256 byte values in order. The counter is an int because a char could not reach 256 and the
// loop would not end.
QByteArray allBytes()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    return bytes;
}

} // namespace

// There is no state shared between the tests: a QTemporaryDir is removed when its test returns, so
// each test and each row can be run alone.
class tst_store : public QObject
{
    Q_OBJECT

private slots:
    void newDayFileIsNumberedAfterTheCount_data();
    void newDayFileIsNumberedAfterTheCount();
    void targetIsTodaysFileWhenItExists_data();
    void targetIsTodaysFileWhenItExists();
    void dateCharactersNoFileNameHoldsBecomeDashes();
    void windows1251RoundTripsEveryByte();
    void textIsComposedOrRefused_data();
    void textIsComposedOrRefused();
    void composingTouchesOnlyWhatNormalisingWould_data();
    void composingTouchesOnlyWhatNormalisingWould();
    void everyCodePageCharacterSplitsATextForComposing();
    void encodingGivesEachCharactersOwnByte_data();
    void encodingGivesEachCharactersOwnByte();
    void bytesAreComparedAsTheyDecode_data();
    void bytesAreComparedAsTheyDecode();
    void fileAsShownIsRewrittenUnasked_data();
    void fileAsShownIsRewrittenUnasked();
    void piecesAreSavedAsOneText_data();
    void piecesAreSavedAsOneText();
    void fileChangedSinceASaveIsAskedAbout_data();
    void fileChangedSinceASaveIsAskedAbout();
    void textTheCodePageLacksIsRefusedBeforeAnyQuestion();
    void bytesFromASourceAreWrittenWholeOrNotAtAll_data();
    void bytesFromASourceAreWrittenWholeOrNotAtAll();
    void webPageAddressIsReadAsWritten_data();
    void webPageAddressIsReadAsWritten();
    void listingSkipsHiddenFilesAndFolders();
    void listingSortsNamesByTheirSmallLetters_data();
    void listingSortsNamesByTheirSmallLetters();
    void listingAMissingFolderFails();
    void archiveFolderIsFoundWhateverItsCase();
};

// The number is the count of files plus one, filled up with zeros to three digits. It grows past
// three when it must: 999 files give 1000, not a cut-off number.
void tst_store::newDayFileIsNumberedAfterTheCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty folder") << 0 << "001. 02.04.2012";
    QTest::newRow("one file") << 1 << "002. 02.04.2012";
    QTest::newRow("nine files") << 9 << "010. 02.04.2012";
    QTest::newRow("ninety-nine files") << 99 << "100. 02.04.2012";
    QTest::newRow("999 files") << 999 << "1000. 02.04.2012";
}

void tst_store::newDayFileIsNumberedAfterTheCount()
{
    QFETCH(int, count);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    // The files carry the day before, so none of them is today's and the target has to be a new
    // name. A count of 0 leaves the folder empty.
    for (int n = 1; n <= count; ++n)
        writeBytes(dir.filePath(dayFileName(n, QStringLiteral("01.04.2012"))), "x\r\n");

    const Listing listing = listFiles(dir.path());
    QVERIFY(listing.ok);
    QCOMPARE(listing.names.size(), count);
    // The count comes from the listing, as in real use, not from the row.
    const Target target = chooseTarget(dir.path(), listing.names.size(), today);
    QCOMPARE(target.name, expected);
    QVERIFY(!target.exists);
}

// Each row puts two files in the folder, so 002 is the number of the count and 003 the next one.
// Today's file is found under 002 in the first row and under 003 in the last; in the middle row
// neither is there, and 003 is to be made.
void tst_store::targetIsTodaysFileWhenItExists_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("exists");
    QTest::newRow("today's file is the last")
        << QStringList{"001. 01.04.2012", "002. 02.04.2012"} << "002. 02.04.2012" << true;
    QTest::newRow("a file that is no day file counts")
        << QStringList{"001. 01.04.2012", "readme.txt"} << "003. 02.04.2012" << false;
    // 002 was removed: the count fell behind, and 003 is today's file, to be added to.
    QTest::newRow("a removed day file")
        << QStringList{"001. 31.03.2012", "003. 02.04.2012"} << "003. 02.04.2012" << true;
}

void tst_store::targetIsTodaysFileWhenItExists()
{
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    for (const QString &name : files)
        writeBytes(dir.filePath(name), "x\r\n");
    // chooseTarget gets the count, not the names, so it has to look in the folder itself to tell
    // whether today's file is there.
    const Target target = chooseTarget(dir.path(), listFiles(dir.path()).names.size(), today);
    QCOMPARE(target.name, expected);
    QCOMPARE(target.exists, exists);
}

// One dash stands for each such character, so the length of the date stays the same. A slash left
// in would be taken for a folder.
void tst_store::dateCharactersNoFileNameHoldsBecomeDashes()
{
    QCOMPARE(dayFileName(7, QStringLiteral("04/02/12")), QStringLiteral("007. 04-02-12"));
    QCOMPARE(dayFileName(7, QStringLiteral("a\\b:c*d?e\"f<g>h|i")),
             QStringLiteral("007. a-b-c-d-e-f-g-h-i"));
}

void tst_store::windows1251RoundTripsEveryByte()
{
    const QByteArray bytes = allBytes();
    const QString text = decode(bytes);
    // One byte gives one UTF-16 unit. Later tests rely on this when they use a byte's value as an
    // index into the decoded text.
    QCOMPARE(text.size(), 256);
    // Getting the same bytes back also means that no two bytes decode to the same character, so a
    // search in the table finds one byte only.
    QCOMPARE(encode(text), bytes);
    // Written out by hand as a check from outside, since a wrong table could still round-trip. The
    // letters ё and Ё are included because their bytes, b8 and a8, lie apart from the run of the
    // other Russian letters.
    QCOMPARE(decode("\xcf\xf0\xe8\xe2\xe5\xf2 \xb8\xa8"), QStringLiteral("Привет ёЁ"));
    QVERIFY(unencodableCharacters(text).isEmpty());
}

void tst_store::textIsComposedOrRefused_data()
{
    QTest::addColumn<bool>("adding"); // put in front of a day file, or saved as a whole
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes"); // empty: refused
    QTest::addColumn<QString>("unencodable");
    // The same texts go through both ways of writing, as each must compose and refuse alike.
    for (const bool adding : {false, true}) {
        const char *how = adding ? "added" : "saved";
        // An added entry is put under its time and followed by an empty line before the old text;
        // a saved text replaces the file and gets only its closing CR LF.
        const QByteArray header = adding ? "[12:30:00]\r\n" : "";
        const QByteArray tail = adding ? "\r\n\r\nold\r\n" : "\r\n";
        // As some keyboards and pastes give them: a letter followed by a combining mark.
        QTest::addRow("%s, decomposed letters", how)
            << adding << QStringLiteral("\u0438\u0306 \u0435\u0308 \u0415\u0308")
            << header + "\xe9 \xb8 \xa8" + tail << QString();
        QTest::addRow("%s, composed letters", how)
            << adding << QStringLiteral("й ё") << header + "\xe9 \xb8" + tail << QString();
        // Each character is named once, in the order it first appears, although the face occurs
        // twice. It takes two UTF-16 units but counts as one character.
        QTest::addRow("%s, outside Windows-1251", how)
            << adding << QStringLiteral("Привет 😀, 中 и снова 😀") << QByteArray()
            << QStringLiteral("😀中");
        // Composed, a letter the code page has only without its mark is named as the user sees it.
        QTest::addRow("%s, a letter with a mark the code page lacks", how)
            << adding << QStringLiteral("a\u0306") << QByteArray() << QStringLiteral("\u0103");
    }
}

void tst_store::textIsComposedOrRefused()
{
    QFETCH(bool, adding);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, unencodable);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    const QString archive = dir.filePath(QStringLiteral("notes/archive"));
    QVERIFY(QDir().mkpath(archive));
    const QString path = archive + QStringLiteral("/day");
    // Old content gives the added entry something to stand in front of, and shows below that a
    // refusal changes nothing.
    writeBytes(path, "old\r\n");

    const SaveResult result
        = adding ? addEntry(archive, QStringLiteral("day"), "[12:30:00]", text) : save(path, text);
    // No accepted row can have empty bytes, since a save writes at least a line break, so empty
    // serves as the mark for a refusal.
    QCOMPARE(result.ok, !bytes.isEmpty());
    if (result.ok) {
        QCOMPARE(readBytes(path), bytes);
    } else {
        QCOMPARE(result.failure.kind, Failure::Unencodable);
        QCOMPARE(result.failure.unencodable, unencodable);
        // The path is meant for a message to the user, hence the separators of the platform.
        QCOMPARE(result.failure.path, QDir::toNativeSeparators(path));
        QCOMPARE(readBytes(path), QByteArray("old\r\n"));
    }
    // Hidden files are listed too, so a temporary file left beside the day would show up after a
    // save as well as after a refusal.
    QCOMPARE(QDir(archive).entryList(QDir::Files | QDir::Hidden), QStringList{"day"});
}

// A text is composed only around what the code page lacks; the outcome is the whole text's.
void tst_store::composingTouchesOnlyWhatNormalisingWould_data()
{
    QTest::addColumn<QString>("text");
    // 20 characters repeated 50 times put 1000 of them on either side, so the letter to compose is
    // at index 1000 and its mark at 1001, far from both ends.
    const QString day = QStringLiteral("Сегодня шёл дождь.\r\n").repeated(50);
    QTest::newRow("a breve deep in a day") << day + QStringLiteral("и\u0306") + day;
    // There is no letter in front for the mark to join, so it stays as it is and the text is
    // refused.
    QTest::newRow("a mark first") << QStringLiteral("\u0306и");
    // The line feed between them keeps the mark from reaching the letter.
    QTest::newRow("a mark after a line break") << QStringLiteral("и\r\n\u0306");
    // The first mark turns the letter into ё; there is no single character for ё with the second,
    // so that mark remains and the code page lacks it.
    QTest::newRow("two marks on one letter") << QStringLiteral("е\u0308\u0301 дом");
    QTest::newRow("marks apart") << QStringLiteral("и\u0306 и е\u0308");
    QTest::newRow("a mark on a letter the code page lacks") << QStringLiteral("中\u0301 и\u0306");
    // The two join into one Hangul syllable, so looking for combining marks alone would miss them.
    QTest::newRow("Hangul jamo, which compose without a mark") << QStringLiteral("\u1100\u1161");
    // Normalising replaces a single character here, with nothing after it: the Angstrom sign
    // becomes the letter Å and the ohm sign the Greek Ω.
    QTest::newRow("a sign that is another letter composed") << QStringLiteral("\u212b, \u2126");
    // Built from a QChar because a string literal may not name a surrogate by itself.
    QTest::newRow("a lone surrogate")
        << QStringLiteral("и") + QChar(0xd800) + QStringLiteral("\u0306");
}

void tst_store::composingTouchesOnlyWhatNormalisingWould()
{
    QFETCH(QString, text);
    // Qt's normalising of the whole text is the yardstick; the store may take a shorter way but
    // must come to the same string.
    const QString normalized = text.normalized(QString::NormalizationForm_C);
    QCOMPARE(composedForCodePage(text), normalized);
    // Nothing is made at this path: the outcome has to follow from the text alone.
    const Encoded encoded = encodeForSave(QStringLiteral("/nowhere/day"), text);
    QCOMPARE(encoded.ok, fitsCodePage(normalized));
    if (encoded.ok) {
        QCOMPARE(encoded.bytes, encode(normalized));
    } else {
        QCOMPARE(encoded.failure.kind, Failure::Unencodable);
        // The characters named are those of the composed text, so the user reads the letter as it
        // looks on the screen and not its parts.
        QCOMPARE(encoded.failure.unencodable, unencodableCharacters(normalized));
    }
}

// What composing only around the characters the code page lacks rests on.
void tst_store::everyCodePageCharacterSplitsATextForComposing()
{
    // Texts that could try to join what follows: a letter, a stray mark, the first half of a
    // Hangul syllable, a letter with its mark still apart, and a character outside the code page.
    const QStringList before{QString(),
                             QStringLiteral("и"),
                             QStringLiteral("\u0306"),
                             QStringLiteral("\u1100"),
                             QStringLiteral("e\u0301"),
                             QStringLiteral("中")};
    // Texts that could try to join what stands before them: marks, the second half of a Hangul
    // syllable, and a plain letter for comparison.
    const QStringList after{QString(),
                            QStringLiteral("\u0306"),
                            QStringLiteral("\u0308\u0301"),
                            QStringLiteral("\u1161"),
                            QStringLiteral("x")};
    const QString all = decode(allBytes());
    for (const QChar c : all) {
        // A replacement character would stand for a byte without a character of its own, so it is
        // no member of the code page to test.
        if (c == QChar::ReplacementCharacter)
            continue;
        for (const QString &head : before) {
            for (const QString &tail : after) {
                // The rule is that a text may be cut in front of any code page character and its
                // parts normalised apart. The character stays with its tail, because a mark after
                // it may still join it: и, и and a breve give и and й. If a character broke the
                // rule, composing only parts of a text would give another result than composing it
                // all.
                const QString whole = head + c + tail;
                QCOMPARE(whole.normalized(QString::NormalizationForm_C),
                         head.normalized(QString::NormalizationForm_C)
                             + (c + tail).normalized(QString::NormalizationForm_C));
            }
        }
    }
}

// Where a save writes a text in one pass: every character at every place against the character
// the code page's own bytes decode to. Texts the code page cannot hold are refused.
void tst_store::encodingGivesEachCharactersOwnByte_data()
{
    QTest::addColumn<QString>("text");
    // The replacement character is taken out because the test below counts it as not held, and
    // this row must be accepted.
    QString held = decode(allBytes());
    held.remove(QChar::ReplacementCharacter);
    QTest::newRow("every character the code page holds") << held;
    QTest::newRow("Russian") << QStringLiteral("«Ёлки», — сказал он. №5 ё Ё\u00a0…\r\n");
    // Both sides of each edge of the Cyrillic ranges: 0401, 040f, 0451 and 045f are in the code
    // page, while 03ff, 0400, 0450 and 0460 are not. The text as a whole is therefore refused.
    QTest::newRow("beside the letters")
        << QStringLiteral("\u03ff\u0400\u0401\u040f\u0450\u0451\u045f\u0460\u007f");
    // The row is named after the last UTF-16 unit, so the face, a surrogate pair, appears as
    // U+DE00. The letter with a separate breve belongs here because this encoding does not compose
    // first.
    for (const QString &lacking : {QStringLiteral("中"),
                                   QStringLiteral("и\u0306"),
                                   QStringLiteral("😀"),
                                   QString(QChar(0xd800)),
                                   QString(QChar::ReplacementCharacter),
                                   QString(QChar(0x0080)),
                                   QString(QChar(0x0450))})
        QTest::addRow("with U+%04X", lacking.back().unicode()) << QStringLiteral("дом ") + lacking;
}

void tst_store::encodingGivesEachCharactersOwnByte()
{
    QFETCH(QString, text);
    const QString byByte = decode(allBytes());
    const QString around = QStringLiteral("Сегодня утром шёл дождь, а к обеду — солнце. ");
    // The text starts at each place from 0 to 39 with more text behind it, so an encoder that
    // works in blocks meets each character at many positions within a block. The surrounding
    // sentence has 45 characters, enough for the longest lead.
    for (int at = 0; at < 40; ++at) {
        const QString whole = around.left(at) + text + around;
        QByteArray expected;
        bool fits = true;
        for (const QChar c : whole) {
            // indexOf gives the byte value itself, as the table is in byte order, or -1 for a
            // character it does not hold.
            const qsizetype b = c == QChar::ReplacementCharacter ? -1 : byByte.indexOf(c);
            fits = fits && b >= 0;
            // After a miss this adds a meaningless byte, which does no harm: the expected bytes
            // are compared only when the whole text fits.
            expected += char(b);
        }
        QByteArray bytes;
        // Encoding and the mere question whether a text fits are separate calls and have to agree.
        QCOMPARE(encodeFitting(whole, bytes), fits);
        QCOMPARE(fitsCodePage(whole), fits);
        if (fits)
            QCOMPARE(bytes, expected);
    }
}

// The file's bytes against what a screen shows, as a save checks them: the count of bytes that
// decode to the text one by one, every CR and LF among them one of a CR LF pair, ending only
// where a byte decodes otherwise or at a CR or an LF.
void tst_store::bytesAreComparedAsTheyDecode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The bytes of "Сегодня шёл дождь.", 18 of them, with the one letter, ё, that lies outside the
    // main run.
    const QByteArray line = "\xd1\xe5\xe3\xee\xe4\xed\xff \xf8\xb8\xeb \xe4\xee\xe6\xe4\xfc.";
    QTest::newRow("CR LF") << (line + "\r\n").repeated(6);
    // LF CR is no pair: the two stand in the wrong order and each counts as lone.
    QTest::newRow("lone CR and LF") << line + "\r" + line + "\n" + line + "\n\r" + line;
    // Only the second CR belongs to the pair; the first is a lone one and must stop the count.
    QTest::newRow("CR CR LF") << (line + "\r\r\n").repeated(6);
    QTest::newRow("every byte") << allBytes() + allBytes();
    QTest::newRow("breaks only") << QByteArray("\r\n\r\r\n\n\n\r\r").repeated(8);
}

void tst_store::bytesAreComparedAsTheyDecode()
{
    QFETCH(QByteArray, bytes);
    const QString byByte = decode(allBytes());
    const auto isBreak = [](char b) { return b == '\r' || b == '\n'; };
    // Up to 16 extra letters in front move the same bytes along, so a comparison done in blocks
    // sees each break and each difference at another offset.
    for (int shift = 0; shift < 17; ++shift) {
        const QByteArray shifted = QByteArray(shift, 'a') + bytes;
        const QString same = decode(shifted);
        // The text as decoded, and with one unit changed at each place.
        for (qsizetype changed = -1; changed < same.size(); ++changed) {
            QString text = same;
            // Flipping the lowest bit gives another character of the same length, so only the one
            // place differs.
            if (changed >= 0)
                text[changed] = QChar(text.at(changed).unicode() ^ 1);
            const qsizetype n = shifted.size();
            // k is how many bytes were found equal from the start; the checks below hold it to its
            // promise without fixing how far it must go at a break.
            const qsizetype k = decodesTo(shifted.constData(), QStringView(text).utf16(), n);
            // Printed on failure as shift and changed place, such as 3/17, as the loops run
            // through far too many cases to find one by hand.
            const QByteArray context
                = QByteArray::number(shift) + "/" + QByteArray::number(changed);
            QVERIFY2(k >= 0 && k <= n, context);
            for (qsizetype j = 0; j < k; ++j) {
                QVERIFY2(byByte.at(uchar(shifted.at(j))) == text.at(j), context);
                // The LF has to lie within the count as well: a count that ended between CR and LF
                // would split a pair.
                if (shifted.at(j) == '\r')
                    QVERIFY2(j + 1 < k && shifted.at(j + 1) == '\n', context);
                if (shifted.at(j) == '\n')
                    QVERIFY2(j > 0 && shifted.at(j - 1) == '\r', context);
            }
            // Stopping early needs a reason. Any CR or LF is reason enough, even one of a good
            // pair; elsewhere the byte must really decode to something else.
            if (k < n) {
                QVERIFY2(isBreak(shifted.at(k)) || byByte.at(uchar(shifted.at(k))) != text.at(k),
                         context);
            }
            if (changed >= 0 && !isBreak(shifted.at(changed)))
                QVERIFY2(k <= changed, context);
        }
    }
}

// The file, whatever its line breaks, is what the screen shows of it: the save asks nothing. One
// character changed anywhere is a file changed meanwhile.
void tst_store::fileAsShownIsRewrittenUnasked_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray line = "\xd1\xe5\xe3\xee\xe4\xed\xff \xf8\xb8\xeb \xe4\xee\xe6\xe4\xfc.";
    QTest::newRow("CR LF") << (line + "\r\n").repeated(40);
    QTest::newRow("lone LF and CR") << line + "\n" + line + "\r" + line + "\r\r\n" + line;
    QTest::newRow("without the closing CR LF") << line + "\r\n" + line;
    QTest::newRow("a CR at the end") << line + "\r";
    QTest::newRow("short") << QByteArray("ab");
    QTest::newRow("empty") << QByteArray();
    QByteArray breaks;
    // Lines of growing length, each with the next of five breaks. From 18 on the sentence starts
    // over and ё is added: length 20 gives two letters, one ё and, as 20 % 5 is 0, a CR LF.
    for (int length = 0; length < 40; ++length) {
        breaks += line.left(length % line.size()) + QByteArray(length / line.size(), '\xb8');
        breaks += QList<QByteArray>{"\r\n", "\r", "\n", "\r\r\n", "\n\r"}.at(length % 5);
    }
    QTest::newRow("breaks of every kind at every place") << breaks;
    QTest::newRow("every byte") << (allBytes() + "\r\n").repeated(3);
}

void tst_store::fileAsShownIsRewrittenUnasked()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    const QString archive = dir.filePath(QStringLiteral("notes/archive"));
    QVERIFY(QDir().mkpath(archive));
    const QString path = archive + QStringLiteral("/day");
    // What a screen would show of these bytes: the file's text with its breaks turned into CR LF.
    // The bytes and this text can therefore differ in length.
    const QString shownText = crLfBreaks(fileText(bytes));
    int asked = 0;
    // Answers no and counts. A needless question would thus show twice, in the count and in a file
    // that was not rewritten.
    const Overwrite ask = [&asked](const QString &, bool) {
        ++asked;
        return false;
    };

    writeBytes(path, bytes);
    Shown shown{true, shownText};
    const Rewrite saved
        = rewriteDayFile(archive, QStringLiteral("day"), QStringLiteral("new"), shown, ask);
    QVERIFY(saved.ok);
    QCOMPARE(asked, 0);
    QCOMPARE(readBytes(path), QByteArray("new\r\n"));

    // About seven places spread over the text. For texts shorter than 7 the division gives 0, and
    // the lower bound of 1 keeps the loop moving; two characters are both tried.
    for (qsizetype at = 0; at < shownText.size();
         at += std::max<qsizetype>(1, shownText.size() / 7)) {
        // The save before this loop replaced the file, so it is put back before each try.
        writeBytes(path, bytes);
        QString other = shownText;
        // Takes y where an x already stands, so the character is sure to change.
        other[at] = other.at(at) == u'x' ? u'y' : u'x';
        Shown changed{true, other};
        const Rewrite kept
            = rewriteDayFile(archive, QStringLiteral("day"), QStringLiteral("new"), changed, ask);
        QVERIFY2(kept.kept, qPrintable(QString::number(at)));
        QCOMPARE(readBytes(path), bytes);
    }
    // Shown one character longer or shorter, a CR more before a line break among them.
    QStringList others{shownText + u'x', shownText.chopped(shownText.isEmpty() ? 0 : 1)};
    // Adds at most four more texts, each with a second CR in front of one already shown. Such a
    // text resembles a file with CR CR LF and must not be taken for this one.
    for (qsizetype at = shownText.indexOf(u'\r'); at >= 0 && others.size() < 6;
         at = shownText.indexOf(u'\r', at + 7))
        others.append(QString(shownText).insert(at, u'\r'));
    for (const QString &other : std::as_const(others)) {
        // For an empty text nothing can be chopped off, and that variant is the shown text itself,
        // which would not be a change.
        if (other == shownText)
            continue;
        Shown changed{true, other};
        QVERIFY(rewriteDayFile(archive, QStringLiteral("day"), QStringLiteral("new"), changed, ask)
                    .kept);
    }
}

// A text in pieces is saved as the one text they make, composed across their seams; unchanged,
// the file keeps its bytes.
void tst_store::piecesAreSavedAsOneText_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QByteArray>("bytes");
    // The empty piece in the middle must neither end the text nor leave a trace.
    QTest::newRow("plain") << QStringList{"ab", "", "cd"} << QByteArray("abcd\r\n");
    // The mark in the second piece belongs to the letter in the first. Composed piece by piece it
    // would be refused; across the seam it gives й, the byte e9.
    QTest::newRow("a mark at the start of a piece")
        << QStringList{QStringLiteral("и"), QStringLiteral("\u0306а")}
        << QByteArray("\xe9\xe0\r\n");
    // An unchanged text leaves the file alone: its lone LF stays and no closing CR LF is added,
    // which an ordinary save would do.
    QTest::newRow("unchanged") << QStringList{"old\n", "day"} << QByteArray("old\nday");
}

void tst_store::piecesAreSavedAsOneText()
{
    QFETCH(QStringList, pieces);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    const QString archive = dir.filePath(QStringLiteral("notes/archive"));
    QVERIFY(QDir().mkpath(archive));
    const QString path = archive + QStringLiteral("/day");
    writeBytes(path, "old\nday");
    Shown shown{true, crLfBreaks(QStringLiteral("old\nday"))};
    // A text box gives CR LF breaks.
    for (QString &piece : pieces)
        piece = crLfBreaks(piece);
    // A source that hands over its pieces one at a time. It holds the list by reference and starts
    // from the beginning on each call, so it can serve both saves below.
    const TextPieces text = [&pieces](const auto &take) {
        for (const QString &piece : std::as_const(pieces))
            take(piece);
    };
    // No question is expected, so no callback is given. The save also updates shown; without that
    // the second save would compare the new file with the old text.
    const Rewrite saved = rewriteDayFile(archive, QStringLiteral("day"), text, shown, {});
    QVERIFY(saved.ok);
    QCOMPARE(readBytes(path), bytes);
    // Saved again as it now stands, it is the file as shown.
    QVERIFY(rewriteDayFile(archive, QStringLiteral("day"), text, shown, {}).ok);
    QCOMPARE(readBytes(path), bytes);
}

// After a save the file is known by what was written; another copy's change of any size, in any
// part of a day longer than the blocks it is written in, brings the question.
void tst_store::fileChangedSinceASaveIsAskedAbout_data()
{
    // -2 stands for the last byte, whose place is only known once the file has been written.
    QTest::addColumn<qsizetype>("at"); // the byte changed, -1 none
    QTest::addColumn<int>("grown");    // bytes added at the end
    QTest::addColumn<bool>("asked");
    QTest::newRow("unchanged") << qsizetype(-1) << 0 << false;
    QTest::newRow("the first byte, same size") << qsizetype(0) << 0 << true;
    // The file comes to 288 892 bytes, so this place is about two thirds of the way in, well away
    // from both ends.
    QTest::newRow("in the middle, same size") << qsizetype(200'001) << 0 << true;
    QTest::newRow("the closing LF, same size") << qsizetype(-2) << 0 << true;
    QTest::newRow("a byte more") << qsizetype(-1) << 1 << true;
}

void tst_store::fileChangedSinceASaveIsAskedAbout()
{
    QFETCH(qsizetype, at);
    QFETCH(int, grown);
    QFETCH(bool, asked);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    const QString archive = dir.filePath(QStringLiteral("notes/archive"));
    QVERIFY(QDir().mkpath(archive));
    const QString path = archive + QStringLiteral("/day");
    writeBytes(path, "old\r\n");
    // Pieces of an odd size, so that they never meet the blocks the save writes.
    const QString line = QStringLiteral("Строка дня номер %1.\r\n");
    // 12 000 lines of 21 to 25 characters, depending on the digits of the number.
    QStringList pieces;
    for (int n = 0; n < 12'000; ++n)
        pieces.append(line.arg(n));
    const TextPieces text = [&pieces](const auto &take) {
        for (const QString &piece : std::as_const(pieces))
            take(piece);
    };
    // The closing CR LF is not part of what is shown: "old" matches a file holding "old" and CR
    // LF, and no question arises.
    Shown shown{true, QStringLiteral("old")};
    QVERIFY(rewriteDayFile(archive, QStringLiteral("day"), text, shown, {}).ok);
    QByteArray bytes = readBytes(path);
    // The text already ends in a line break, and the save still adds its own closing one.
    QCOMPARE(bytes, encode(pieces.join(QString())) + "\r\n");

    if (at != -1) {
        // For -2 this is size - 2 + 1, the index of the last byte, which is the closing LF.
        const qsizetype place = at < 0 ? bytes.size() + at + 1 : at;
        bytes[place] = bytes.at(place) == 'x' ? 'y' : 'x';
    }
    // Written even when nothing changed. The first row thus shows that a file written again with
    // the same bytes raises no question.
    writeBytes(path, bytes + QByteArray(grown, 'x'));
    int questions = 0;
    const Rewrite again = rewriteDayFile(
        archive, QStringLiteral("day"), QStringLiteral("new"), shown, [&](const QString &, bool) {
            ++questions;
            return false;
        });
    QCOMPARE(questions, asked ? 1 : 0);
    QCOMPARE(again.ok, !asked);
    // The answer was no, so the other copy's bytes have to be there untouched, the added one
    // included.
    QCOMPARE(readBytes(path), asked ? bytes + QByteArray(grown, 'x') : QByteArray("new\r\n"));
}

// Whatever the file holds now, a text the code page cannot hold is refused with its characters
// named, without a question first, and nothing is written.
void tst_store::textTheCodePageLacksIsRefusedBeforeAnyQuestion()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    const QString archive = dir.filePath(QStringLiteral("notes/archive"));
    QVERIFY(QDir().mkpath(archive));
    const QString path = archive + QStringLiteral("/day");
    int questions = 0;
    // Answers yes, so a question asked too early would not stop the save by itself and can be told
    // only by the count.
    const Overwrite ask = [&questions](const QString &, bool) {
        ++questions;
        return true;
    };
    // First the file is as shown, then it is not. In the second case a question would be due if
    // the text could be saved, so this is the one that proves the order of the checks.
    for (const QByteArray &bytes : {QByteArray("old\r\n"), QByteArray("changed meanwhile\r\n")}) {
        writeBytes(path, bytes);
        Shown shown{true, QStringLiteral("old")};
        const Rewrite refused = rewriteDayFile(
            archive, QStringLiteral("day"), QStringLiteral("old \u2603 day"), shown, ask);
        QVERIFY(!refused.ok);
        QCOMPARE(refused.failure.kind, Failure::Unencodable);
        QCOMPARE(refused.failure.unencodable, QStringLiteral("\u2603"));
        QCOMPARE(questions, 0);
        QCOMPARE(readBytes(path), bytes);
        QCOMPARE(QDir(archive).entryList(QDir::Files | QDir::Hidden), QStringList{"day"});
    }
}

// A file made while it is written holds every piece its source gave, or, given up, stays as it
// was, with nothing staged left beside it; the hook runs while the old bytes still stand.
void tst_store::bytesFromASourceAreWrittenWholeOrNotAtAll_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<bool>("givenUp");
    QTest::newRow("in pieces") << QList<QByteArray>{"one ", "", "two\r\n"} << false;
    // A source that gives nothing and still finishes is a success: the file ends up empty, the old
    // text replaced.
    QTest::newRow("nothing") << QList<QByteArray>{} << false;
    QTest::newRow("given up after a piece") << QList<QByteArray>{"one "} << true;
}

void tst_store::bytesFromASourceAreWrittenWholeOrNotAtAll()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(bool, givenUp);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("day"));
    writeBytes(path, "old\r\n");
    // A value the file does not have, so that a hook that never ran differs from one that read an
    // empty file.
    QByteArray seenByHook = "<not run>";
    // The three arguments are the path, a source that gets a function to put pieces with, and a
    // hook. The source returns true when it is complete and false to give up.
    const WriteResult written = writeFile(
        path,
        [&](const auto &put) {
            for (const QByteArray &piece : std::as_const(pieces)) {
                // put reports whether the piece was taken; after a refusal there is no point in
                // offering more.
                if (!put(piece))
                    return false;
            }
            return !givenUp;
        },
        [&] { seenByHook = readBytes(path); });
    QCOMPARE(written.ok, !givenUp);
    // Giving up is the source's own choice and no error, so ok is false while the failure stays
    // empty. A caller has to tell these two apart.
    QVERIFY(written.failure.isEmpty());
    // The hook runs only when the source has finished and before the new bytes take the file's
    // place; given up, it does not run.
    QCOMPARE(seenByHook, givenUp ? QByteArray("<not run>") : QByteArray("old\r\n"));
    QCOMPARE(readBytes(path), givenUp ? QByteArray("old\r\n") : pieces.join());
    // Folders are listed as well, so neither a staged file nor a staging folder can go unnoticed.
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
        QStringList{"day"});
}

void tst_store::webPageAddressIsReadAsWritten_data()
{
    QTest::addColumn<QByteArray>("settings"); // empty: a pipe stands in the file's place
    QTest::addColumn<QString>("url");
    // Many readers of such files take a semicolon for the start of a comment, and QSettings reads
    // an unquoted comma as a list; the address has to survive both.
    QTest::newRow("a semicolon in the query")
        << QByteArray("[web]\nurl=https://example.org/?q=1;2\n") << "https://example.org/?q=1;2";
    QTest::newRow("a comma in the path")
        << QByteArray("[web]\nurl=https://example.org/a,b\n") << "https://example.org/a,b";
    // Also has spaces around the equals sign and CR LF breaks; the quotes are not part of the
    // address.
    QTest::newRow("in quotes") << QByteArray("[web]\r\nurl = \"https://example.org/a,b;c\"\r\n")
                               << "https://example.org/a,b;c";
    QTest::newRow("empty, as shipped") << QByteArray("[web]\nurl=\n") << "";
    // The key counts only within its own section, even when that section is there and empty.
    QTest::newRow("in another section")
        << QByteArray("[other]\nurl=https://example.org/\n[web]\n") << "";
    QTest::newRow("a pipe in the file's place") << QByteArray() << "";
}

void tst_store::webPageAddressIsReadAsWritten()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, url);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    if (!settings.isEmpty()) {
        writeBytes(settingsFile(dir.path()), settings);
    } else {
#ifdef Q_OS_UNIX
        // Nothing ever writes to it: a read that waited would wait for ever.
        QCOMPARE(mkfifo(QFile::encodeName(settingsFile(dir.path())).constData(), 0600), 0);
#else
        // Skips this one row; the others still run.
        QSKIP("needs a named pipe");
#endif
    }
    // With the pipe the call has to return at once with an empty address, the same result as for a
    // setting that is missing.
    QCOMPARE(webPageUrl(dir.path()), url);
}

void tst_store::listingSkipsHiddenFilesAndFolders()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    // Written in the wrong order on purpose, so the listing cannot be right just by keeping the
    // order of creation.
    writeBytes(dir.filePath(QStringLiteral("002. 02.04.2012")), "b");
    writeBytes(dir.filePath(QStringLiteral("001. 01.04.2012")), "a");
#ifdef Q_OS_WIN
    // Hidden and system are marks of a file here, whatever its name.
    const std::pair<const char *, DWORD> marked[]
        = {{"hidden", FILE_ATTRIBUTE_HIDDEN}, {"system", FILE_ATTRIBUTE_SYSTEM}};
    for (const auto &[name, mark] : marked) {
        const QString path = dir.filePath(QLatin1String(name));
        writeBytes(path, "h");
        // The converted path is a temporary that lives until the end of the whole expression, so
        // its pointer is valid during the call.
        QVERIFY(SetFileAttributesW(QDir::toNativeSeparators(path).toStdWString().c_str(), mark));
    }
#else
    // Here a leading dot in the name is what hides a file.
    writeBytes(dir.filePath(QStringLiteral(".hidden")), "h");
#endif
    // Its name would sort before both files, so a folder let through would appear first and also
    // raise the count that new days are numbered by.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("000. folder")));
    const Listing listing = listFiles(dir.path());
    QVERIFY(listing.ok);
    // The outer parentheses keep the macro from taking the commas between the braces for its own.
    QCOMPARE(listing.names, (QStringList{"001. 01.04.2012", "002. 02.04.2012"}));
}

void tst_store::listingSortsNamesByTheirSmallLetters_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("day numbers") << QStringList{
        "010. 01.04.2012",
        "1000. 01.04.2012",
        "009. 01.04.2012"} << QStringList{"009. 01.04.2012", "010. 01.04.2012", "1000. 01.04.2012"};
    // Case plays no part in the order, yet the names come back as they are written on disk: B2
    // follows b because it is longer, not because of its capital.
    QTest::newRow("capitals among small letters")
        << QStringList{"b", "A", "c", "B2"} << QStringList{"A", "b", "B2", "c"};
    // '_' stands between the capitals and the small letters of ASCII.
    QTest::newRow("signs before small letters")
        << QStringList{"a", "_x", "Z"} << QStringList{"_x", "a", "Z"};
    // The order is that of the character codes, not of the alphabet: ё is U+0451 and comes after
    // я, U+044F, so "ёж" is last.
    QTest::newRow("Cyrillic") << QStringList{"ёж", "Яблоко", "арбуз", "Ель"}
                              << QStringList{"арбуз", "Ель", "Яблоко", "ёж"};
    QTest::newRow("a beginning before its longer names")
        << QStringList{"abcde", "abcd", "abc"} << QStringList{"abc", "abcd", "abcde"};
    QTest::newRow("alike for four characters")
        << QStringList{"0001x", "0001a", "00010"} << QStringList{"0001a", "0001x", "00010"};
}

void tst_store::listingSortsNamesByTheirSmallLetters()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    // The files are made in the row's order, which differs from the expected one.
    for (const QString &name : std::as_const(names))
        writeBytes(dir.filePath(name), "x\r\n");
    const Listing listing = listFiles(dir.path());
    QVERIFY(listing.ok);
    QCOMPARE(listing.names, expected);
}

void tst_store::listingAMissingFolderFails()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    // The temporary folder is empty, so the archive below it does not exist.
    const Listing listing = listFiles(DiaryFolders(dir.path()).archive());
    // A missing folder must not look like an empty one: a count of 0 would lead to a new day file
    // numbered 001.
    QVERIFY(!listing.ok);
    QVERIFY(listing.failure.path.endsWith(QDir::toNativeSeparators("date/notes/archive")));
}

void tst_store::archiveFolderIsFoundWhateverItsCase()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    // The folders on disk differ in case from the names the store looks for.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("date/NOTES/Archive")));
    // The path that comes back has the spelling found on disk, which a file system that tells case
    // apart needs in order to open it.
    QCOMPARE(DiaryFolders(dir.path()).archive(),
             dir.filePath(QStringLiteral("date/NOTES/Archive")));
    QCOMPARE(resolveCaseless(dir.path(), QStringLiteral("date/notes/archive")),
             DiaryFolders(dir.path()).archive());
    // The folders take their spelling from the disk, while the last part, which does not exist
    // yet, keeps the name it was asked for by.
    QCOMPARE(DiaryFolders(dir.path()).note(), dir.filePath(QStringLiteral("date/NOTES/note")));
}

// Makes a QCoreApplication only, as nothing here draws, so the tests run without a display.
QTEST_GUILESS_MAIN(tst_store)
#include "tst_store.moc"
