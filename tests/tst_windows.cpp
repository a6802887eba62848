/*
 * Checks what depends on Windows itself: names that end in a dot, paths beyond MAX_PATH, files
 * held open by another program, passwords piped in a console code page, and the resources built
 * into the program files. Elsewhere only the day file name test is compiled. The helpers call the
 * Win32 API directly, so the expected state does not come from the code under test: one lists a
 * folder by its exact names, one holds a file open with a chosen share mode, and one runs the
 * password program in its own console. Tests with a holder release it before their checks.
 */
#include "PasswdProgram.h"
#include "ProgramFixture.h"

#include "shell/Controls.h"
#include "shell/TextBox.h"
#include "store/Diary.h"
#include "store/Password.h"
#include "wording/Messages.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>

#ifdef Q_OS_WIN
#include <string>

#include <windows.h>
#endif

using namespace store;

namespace {

#ifdef Q_OS_WIN
// The short date of 24 December 2026 as Windows writes it for a locale.
QString shortDate(const wchar_t *locale)
{
    SYSTEMTIME day = {};
    day.wYear = 2026;
    day.wMonth = 12;
    day.wDay = 24;
    wchar_t text[80] = {};
    // The returned length counts the closing null, which is left out of the string. Zero means
    // failure and gives an empty string, which the caller's check for a final dot then catches.
    const int length = GetDateFormatEx(locale, DATE_SHORTDATE, &day, nullptr, text, 80, nullptr);
    return length > 1 ? QString::fromWCharArray(text, length - 1) : QString();
}

// A folder below dir whose files' paths are longer than MAX_PATH, so they take the long form.
QString longFolder(const QTemporaryDir &dir)
{
    QString folder = dir.path();
    // MAX_PATH is 260, so the folder alone grows to at least 280 characters. Each level adds 21: a
    // temporary path of 60 characters gets eleven levels and ends at 291. An empty result tells
    // the caller that the folder could not be made.
    while (folder.size() < MAX_PATH + 20)
        folder += QStringLiteral("/Дневник за много лет");
    return QDir().mkpath(folder) ? folder : QString();
}

// With this prefix Windows takes the path literally: the MAX_PATH limit is gone and trailing dots
// and spaces stay in the name. Forward slashes are no longer converted either, so the separators
// must be made native first. The path has to be absolute.
std::wstring longForm(const QString &path)
{
    return (QStringLiteral("\\\\?\\") + QDir::toNativeSeparators(path)).toStdWString();
}

// What the folder holds, as the system lists it, hidden entries too.
QStringList everything(const QString &folder)
{
    QStringList names;
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((longForm(folder) + L"\\*").c_str(), &entry);
    // A folder that cannot be searched gives an empty list, so compare the result with the names
    // expected and do not read an empty one as proof.
    if (search == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileW has already filled in the first entry, so it is handled before the next one
    // is asked for.
    do {
        const QString name = QString::fromWCharArray(entry.cFileName);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names << name;
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    // The system's order depends on the file system; sorting makes the list comparable with a
    // fixed one.
    names.sort();
    return names;
}

// Another program holding the file open with the given share mode until it is released.
class Holder
{
public:
    // The share mode says what others may do while this handle is open: FILE_SHARE_READ lets them
    // read, but not write, delete or rename over the file, and 0 lets them do nothing. Opening can
    // fail, so callers check isValid() first.
    Holder(const QString &path, DWORD share)
        : m_handle(CreateFileW(longForm(path).c_str(),
                               GENERIC_READ,
                               share,
                               nullptr,
                               OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL,
                               nullptr))
    {}
    ~Holder() { release(); }
    bool isValid() const { return m_handle != INVALID_HANDLE_VALUE; }
    void release()
    {
        if (isValid())
            CloseHandle(m_handle);
        // Resetting the handle makes a second call harmless: tests release early, and the
        // destructor then calls this again.
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_handle;
};

// The password program in a console of its own whose input code page is codePage, with input on
// a pipe as cmd gives it: "echo ... | lumidary-passwd.exe". The input is written only once the
// code page is set.
Run runInOwnConsole(const QStringList &arguments, const QByteArray &input, UINT codePage)
{
    // TRUE makes both ends of the pipes inheritable, which the child needs for the three ends it
    // is given.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
    HANDLE errRead = nullptr, errWrite = nullptr;
    CreatePipe(&inRead, &inWrite, &inherit, 0);
    CreatePipe(&outRead, &outWrite, &inherit, 0);
    CreatePipe(&errRead, &errWrite, &inherit, 0);
    // This side's ends must not be inherited. With a copy of inWrite in the child, its input would
    // never end, even after this process closed its own copy.
    for (HANDLE own : {inWrite, outRead, errRead})
        SetHandleInformation(own, HANDLE_FLAG_INHERIT, 0);
    QStringList words{QDir::toNativeSeparators(QStringLiteral(LUMIDARY_PASSWD))};
    words += arguments;
    // Quotes keep a path with spaces together as one argument, the program's own path included.
    for (QString &word : words)
        word = u'"' + word + u'"';
    std::wstring commandLine = words.join(u' ').toStdWString();
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION started = {};
    // CreateProcessW may write into the command line, so it gets the string's own buffer. The new
    // console keeps the code page change away from the console the test runs in, and the standard
    // handles still lead to the pipes.
    const bool ran = CreateProcessW(nullptr,
                                    commandLine.data(),
                                    nullptr,
                                    nullptr,
                                    TRUE,
                                    CREATE_NEW_CONSOLE,
                                    nullptr,
                                    nullptr,
                                    &startup,
                                    &started);
    // The child has its own copies of these ends by now. If outWrite or errWrite stayed open here,
    // reading the output would never come to an end.
    CloseHandle(inRead);
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    Run run;
    if (ran) {
        // A process can be attached to one console at a time, so it leaves its own before joining
        // the child's.
        FreeConsole();
        QDeadlineTimer deadline(30000);
        bool attached = false;
        // The child's console may not be ready right after the start, so attaching is tried every
        // 10 ms for up to 30 seconds.
        while (!(attached = AttachConsole(started.dwProcessId)) && !deadline.hasExpired())
            QThread::msleep(10);
        if (attached) {
            // SetConsoleCP changes the console this process is attached to, which is now the
            // child's. The child cannot read a password yet, since nothing has been written to the
            // pipe, so the new code page is in place before the input arrives.
            SetConsoleCP(codePage);
            FreeConsole();
        }
        DWORD put = 0;
        WriteFile(inWrite, input.constData(), DWORD(input.size()), &put, nullptr);
        // Closing the last write end gives the child the end of its input, which matters for input
        // without a line break.
        CloseHandle(inWrite);
        const auto drain = [](HANDLE from) {
            QByteArray all;
            char chunk[4096];
            DWORD got = 0;
            // A read blocks until data comes and fails once the child has closed its end, so the
            // loop gathers everything written up to then.
            while (ReadFile(from, chunk, sizeof chunk, &got, nullptr) && got > 0)
                all.append(chunk, int(got));
            CloseHandle(from);
            return all;
        };
        run.out = QString::fromUtf8(drain(outRead));
        run.err = QString::fromUtf8(drain(errRead));
        DWORD code = 0;
        // The exit code is taken only if the code page could be set and the program ended within a
        // minute; otherwise run.exitCode keeps its initial value.
        if (attached && WaitForSingleObject(started.hProcess, 60000) == WAIT_OBJECT_0
            && GetExitCodeProcess(started.hProcess, &code))
            run.exitCode = int(code);
        CloseHandle(started.hProcess);
        CloseHandle(started.hThread);
    } else {
        run.err = QStringLiteral("CreateProcessW: %1").arg(GetLastError());
        CloseHandle(inWrite);
        CloseHandle(outRead);
        CloseHandle(errRead);
    }
    return run;
}

QString versionValue(const QByteArray &info, const wchar_t *name)
{
    void *value = nullptr;
    UINT length = 0;
    // The string table is named by language and code page in hexadecimal, so the values are found
    // only if the resource was built with this very pair.
    const std::wstring key = std::wstring(L"\\StringFileInfo\\041904B0\\") + name;
    if (!VerQueryValueW(info.constData(), key.c_str(), &value, &length) || length == 0)
        return {};
    // For strings the length is in characters and includes the closing null, hence one less.
    return QString::fromWCharArray(static_cast<const wchar_t *>(value), int(length) - 1);
}
#endif

} // namespace

class tst_windows : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void dayFileNameDropsTrailingDotsOnWindowsOnly();
#ifdef Q_OS_WIN
    void dateEndingInADotMakesANameEveryPathReads_data();
    void dateEndingInADotMakesANameEveryPathReads();
    void nameWithATrailingDotAlreadyThereIsReadAndReplaced_data();
    void nameWithATrailingDotAlreadyThereIsReadAndReplaced();
    void saveWaitsForAFileHeldOpenThenSaysSo_data();
    void saveWaitsForAFileHeldOpenThenSaysSo();
    void saveGoesThroughOnceTheOtherProgramLetsGo();
    void notepadKeepsItsTextWhileTheNoteIsOpenElsewhere();
    void pipedPasswordEndingInBlankIsRefused_data();
    void pipedPasswordEndingInBlankIsRefused();
    void pipedPasswordInTheConsoleCodePageIsRead_data();
    void pipedPasswordInTheConsoleCodePageIsRead();
    void programFilesCarryVersionIconAndManifest_data();
    void programFilesCarryVersionIconAndManifest();
#endif
};

void tst_windows::cleanup()
{
    ProgramFixture::checkNoScreenLeft();
}

void tst_windows::dayFileNameDropsTrailingDotsOnWindowsOnly()
{
#ifdef Q_OS_WIN
    QCOMPARE(dayFileName(1, QStringLiteral("2026. 12. 24.")), QStringLiteral("001. 2026. 12. 24"));
    // Trailing spaces go as well as dots: "24.12.2026. " loses both its last characters. Windows
    // drops them from an ordinary path, so a name that kept them would be reachable only through
    // the long form.
    QCOMPARE(dayFileName(12, QStringLiteral("24.12.2026. ")), QStringLiteral("012. 24.12.2026"));
#else
    QCOMPARE(dayFileName(1, QStringLiteral("2026. 12. 24.")), QStringLiteral("001. 2026. 12. 24."));
    QCOMPARE(dayFileName(12, QStringLiteral("24.12.2026. ")), QStringLiteral("012. 24.12.2026. "));
#endif
}

#ifdef Q_OS_WIN

void tst_windows::dateEndingInADotMakesANameEveryPathReads_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("longPath");
    // The short dates of these two locales end in a dot, which the test confirms before it relies
    // on it.
    for (const char *locale : {"hu-HU", "hr-HR"}) {
        QTest::addRow("%s, long path", locale) << QString::fromLatin1(locale) << true;
        QTest::addRow("%s, short path", locale) << QString::fromLatin1(locale) << false;
    }
}

void tst_windows::dateEndingInADotMakesANameEveryPathReads()
{
    QFETCH(QString, locale);
    QFETCH(bool, longPath);
    // A Windows wchar_t is 16 bits wide, and utf16() ends with a null, so the locale name can be
    // passed on without a copy.
    const QString date = shortDate(reinterpret_cast<const wchar_t *>(locale.utf16()));
    QVERIFY2(date.endsWith(u'.'), qUtf8Printable(date));
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    const QString folder = longPath ? longFolder(dir) : dir.path();
    QVERIFY(!folder.isEmpty());

    const QString name = dayFileName(1, date);
    QVERIFY2(!name.endsWith(u'.'), qUtf8Printable(name));
    QVERIFY(addEntry(folder, name, QStringLiteral("[12:30:00]"), QStringLiteral("T1")).ok);
    // Listed through the long form, which shows the name exactly as stored: a dot left at the end
    // could not hide here.
    QCOMPARE(everything(folder), QStringList{name});

    // Moved into a short folder, as a copy of the diary onto a stick would be.
    QTemporaryDir other;
    QVERIFY2(other.isValid(), qUtf8Printable(other.errorString()));
    // Long forms on both sides keep the move from altering the name. The copy flag is for
    // temporary folders that lie on different volumes.
    QVERIFY(MoveFileExW(longForm(folder + u'/' + name).c_str(),
                        longForm(other.filePath(name)).c_str(),
                        MOVEFILE_COPY_ALLOWED));
    // value(0) gives an empty name if nothing is listed, so the load fails with a message and the
    // test does not index an empty list.
    const LoadResult loaded = load(other.filePath(visibleFiles(other.path()).value(0)));
    QVERIFY2(loaded.ok, qUtf8Printable(wording::failureReason(loaded.failure)));
    QCOMPARE(loaded.text, QStringLiteral("[12:30:00]\r\nT1\r\n\r\n"));
}

void tst_windows::nameWithATrailingDotAlreadyThereIsReadAndReplaced_data()
{
    QTest::addColumn<bool>("longPath");
    QTest::newRow("long path") << true;
    QTest::newRow("short path") << false;
}

// Day files named with the date's dot through the long form are in diaries already.
void tst_windows::nameWithATrailingDotAlreadyThereIsReadAndReplaced()
{
    QFETCH(bool, longPath);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    const QString folder = longPath ? longFolder(dir) : dir.path();
    QVERIFY(!folder.isEmpty());
    const QString name = QStringLiteral("001. 2026. 12. 24.");
    const QString path = folder + u'/' + name;
    // Only the long form can create this name; through an ordinary path Windows would drop the
    // last dot and make another file.
    const HANDLE made = CreateFileW(longForm(path).c_str(),
                                    GENERIC_WRITE,
                                    0,
                                    nullptr,
                                    CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    QVERIFY(made != INVALID_HANDLE_VALUE);
    DWORD put = 0;
    QVERIFY(WriteFile(made, "old\r\n", 5, &put, nullptr));
    CloseHandle(made);

    QCOMPARE(visibleFiles(folder), QStringList{name});
    const ReadResult read = readFile(path);
    QVERIFY2(read.ok, qUtf8Printable(wording::failureReason(read.failure)));
    QCOMPARE(read.bytes, QByteArray("old\r\n"));
    QVERIFY(writeFile(path, "new\r\n").ok);
    // The save must replace the file under its dotted name. A second file without the dot, or a
    // leftover temporary one, would show up in this list.
    QCOMPARE(everything(folder), QStringList{name});
    QCOMPARE(readFile(path).bytes, QByteArray("new\r\n"));
    // QTemporaryDir removes names as a short path spells them, which this one cannot be.
    QVERIFY(DeleteFileW(longForm(path).c_str()));
}

void tst_windows::saveWaitsForAFileHeldOpenThenSaysSo_data()
{
    QTest::addColumn<int>("share");
    QTest::newRow("shared for reading") << int(FILE_SHARE_READ);
    QTest::newRow("shared for reading and writing") << int(FILE_SHARE_READ | FILE_SHARE_WRITE);
    // Even a program that shares everything, deletion included, has to make the save fail: the
    // rule is the same for each share mode.
    QTest::newRow("shared for everything")
        << int(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    QTest::newRow("not shared") << 0;
}

void tst_windows::saveWaitsForAFileHeldOpenThenSaysSo()
{
    QFETCH(int, share);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("001. 24.12.2026"));
    QVERIFY(writeFile(path, "old\r\n").ok);

    // The old text is written before the file is held, since the holder opens only an existing
    // file and would block the write.
    Holder holder(path, DWORD(share));
    QVERIFY(holder.isValid());
    QElapsedTimer clock;
    clock.start();
    const WriteResult result = writeFile(path, "new\r\n");
    const qint64 waited = clock.elapsed();
    // Released before the checks, as the file held with share mode 0 could not be read back below.
    holder.release();

    QVERIFY(!result.ok);
    QCOMPARE(result.failure.error, ETXTBSY);
    // The save keeps trying for about two seconds before it gives up. The lower bound shows that
    // it did wait, the upper one that the user is not kept waiting much longer.
    QVERIFY2(waited >= 1800 && waited < 5000, qPrintable(QString::number(waited)));
    const QString said = wording::saveFailureText(result.failure);
    QVERIFY2(said.contains(QStringLiteral("открыт в другой программе")), qUtf8Printable(said));
    QVERIFY2(said.contains(QStringLiteral("файл не изменён")), qUtf8Printable(said));
    QCOMPARE(readFile(path).bytes, QByteArray("old\r\n"));
    // A failed save must leave no temporary file beside the old one.
    QCOMPARE(everything(dir.path()), QStringList{QStringLiteral("001. 24.12.2026")});
}

void tst_windows::saveGoesThroughOnceTheOtherProgramLetsGo()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("note"));
    QVERIFY(writeFile(path, "old\r\n").ok);

    Holder holder(path, FILE_SHARE_READ);
    QVERIFY(holder.isValid());
    // writeFile() blocks this thread while it retries, so another one has to let go. The 400 ms
    // are well inside the wait of at least 1800 ms that the test above demands.
    QThread *letGo = QThread::create([&holder] {
        QThread::msleep(400);
        holder.release();
    });
    letGo->start();
    const WriteResult result = writeFile(path, "new\r\n");
    // Joined before any check: a failing QVERIFY returns at once, and the thread still uses the
    // holder by reference.
    letGo->wait();
    delete letGo;
    QVERIFY2(result.ok, qUtf8Printable(wording::failureReason(result.failure)));
    QCOMPARE(readFile(path).bytes, QByteArray("new\r\n"));
    QCOMPARE(everything(dir.path()), QStringList{QStringLiteral("note")});
}

void tst_windows::notepadKeepsItsTextWhileTheNoteIsOpenElsewhere()
{
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    program.writeFile(QStringLiteral("date/notes/note"), "old\r\n");
    program.Show(QStringLiteral("Form1"));
    program.click(QStringLiteral("Form1"), 4);
    auto *box = control<shell::TextBox>(program.screen(QStringLiteral("lumidary")),
                                        QStringLiteral("Text1"));
    QVERIFY(box);
    box->setText(QStringLiteral("новый текст"));

    // Held only after the window has loaded the note and the text was changed, so that just the
    // save meets the open file.
    Holder holder(program.path(QStringLiteral("date/notes/note")), FILE_SHARE_READ);
    QVERIFY(holder.isValid());
    program.click(QStringLiteral("lumidary"), 0);
    holder.release();
    QCOMPARE(program.messages.size(), 1);
    QVERIFY2(program.messages.first().text.contains(QStringLiteral("открыт в другой программе")),
             qUtf8Printable(program.messages.first().text));
    // The window has to stay open after the message, since the new text exists nowhere but in its
    // box; the file still has the old one.
    QCOMPARE(program.loaded(), QStringList{"lumidary"});
    QCOMPARE(box->Text(), QStringLiteral("новый текст"));
    QCOMPARE(program.readFile(QStringLiteral("date/notes/note")), QByteArray("old\r\n"));
}

void tst_windows::pipedPasswordEndingInBlankIsRefused_data()
{
    QTest::addColumn<QByteArray>("input");
    // In cmd, echo also writes the blank that stands before the pipe sign, so the password would
    // silently become one character longer than the user meant.
    QTest::newRow("cmd's echo 654321 | ...") << QByteArray("654321 \r\n");
    QTest::newRow("a space, LF") << QByteArray("654321 \n");
    QTest::newRow("a tab") << QByteArray("654321\t\r\n");
    QTest::newRow("no line break") << QByteArray("654321 ");
}

void tst_windows::pipedPasswordEndingInBlankIsRefused()
{
    QFETCH(QByteArray, input);
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    // An existing hash stands in the file, so the last comparison shows that a refusal leaves the
    // old password setting unchanged byte for byte.
    const QByteArray settings = "[password]\nhash=\"$argon2id$v=19$old\"\n";
    program.writeFile(QStringLiteral("lumidary.ini"), settings);
    const Run run = runPasswd(
        {QStringLiteral("--settings"), program.path(QStringLiteral("lumidary.ini"))}, input);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("кончается пробелом или табуляцией")),
             qUtf8Printable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("Пароль не изменён.")), qUtf8Printable(run.err));
    QCOMPARE(program.readFile(QStringLiteral("lumidary.ini")), settings);
}

void tst_windows::pipedPasswordInTheConsoleCodePageIsRead_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("password");
    // cmd's echo writes in the console's code page: 866 on a Russian Windows, or what chcp set.
    QTest::newRow("code page 866") << 866
                                   << QByteArray("\xaf\xa0\xe0\xae\xab\xec"
                                                 "7\r\n")
                                   << "пароль7";
    // The 7 has a literal of its own because a hex escape takes in every hex digit that follows,
    // and would swallow it.
    QTest::newRow("code page 1251") << 1251
                                    << QByteArray("\xef\xe0\xf0\xee\xeb\xfc"
                                                  "7\r\n")
                                    << "пароль7";
    // The bytes are valid UTF-8 and must be read as such although the console is set to 866; the
    // code page counts only for input that is not.
    QTest::newRow("UTF-8 stays UTF-8") << 866 << QStringLiteral("ёжик-2\r\n").toUtf8() << "ёжик-2";
}

void tst_windows::pipedPasswordInTheConsoleCodePageIsRead()
{
    QFETCH(int, codePage);
    QFETCH(QByteArray, input);
    QFETCH(QString, password);
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    const QString settings = program.path(QStringLiteral("lumidary.ini"));
    const Run run
        = runInOwnConsole({QStringLiteral("--settings"), settings}, input, UINT(codePage));
    QVERIFY2(run.exitCode == 0,
             qUtf8Printable(QString::number(run.exitCode) + u' ' + run.out + run.err));
    // The password is judged by the stored hash: if the bytes had been decoded with the wrong code
    // page, the hash would be of another text and the check would fail.
    const PasswordHash setting = readPasswordHash(settings);
    QCOMPARE(setting.status, PasswordHash::Ok);
    QVERIFY(verifyPassword(setting.hash, password));
}

namespace {

// The group of icon 1 as the resource compiler laid it out: a header of three words, then an
// entry of 14 bytes for each image (width and height in a byte each, 0 for 256, ..., the image's
// resource number in the last word).
QByteArray iconGroup(HMODULE image)
{
    const HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), RT_GROUP_ICON);
    if (!found)
        return {};
    // The bytes are copied, so the result outlives the loaded file. A file without this icon gives
    // an empty array.
    return QByteArray(static_cast<const char *>(LockResource(LoadResource(image, found))),
                      qsizetype(SizeofResource(image, found)));
}

QList<int> iconSizes(HMODULE image)
{
    const QByteArray group = iconGroup(image);
    QList<int> sizes;
    // The image count is the third word, low byte first: bytes 5 and 0 give 5. The shift binds
    // tighter than the bitwise or, and a group shorter than its header counts as having no images.
    const int count = group.size() >= 6 ? quint8(group.at(4)) | quint8(group.at(5)) << 8 : 0;
    // An entry is read only if all its 14 bytes are there: the first needs 20 bytes in the group,
    // the fifth 76.
    for (int i = 0; i < count && 6 + 14 * (i + 1) <= group.size(); ++i) {
        const int width = quint8(group.at(6 + 14 * i));
        sizes << (width == 0 ? 256 : width);
    }
    return sizes;
}

// The image of that size, drawn by the system from the program file's own resource.
QImage iconImage(HMODULE image, int size)
{
    const QByteArray group = iconGroup(image);
    if (group.isEmpty())
        return {};
    // The system picks the image that fits the size best and returns its resource number. That
    // need not be an exact match, and the icon is then stretched to the size asked for, so
    // iconSizes() has to show that a real 256-pixel image exists.
    const int id = LookupIconIdFromDirectoryEx(
        reinterpret_cast<PBYTE>(const_cast<char *>(group.constData())), TRUE, size, size, 0);
    const HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(id), RT_ICON);
    if (!found)
        return {};
    const HICON icon
        = CreateIconFromResourceEx(static_cast<PBYTE>(LockResource(LoadResource(image, found))),
                                   SizeofResource(image, found),
                                   TRUE,
                                   0x00030000,
                                   size,
                                   size,
                                   0);
    // The QImage has pixels of its own, so the icon can be destroyed before it is returned.
    const QImage drawn = icon ? QImage::fromHICON(icon) : QImage();
    if (icon)
        DestroyIcon(icon);
    return drawn;
}

} // namespace

void tst_windows::programFilesCarryVersionIconAndManifest_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("the diary") << QStringLiteral(LUMIDARY_PROGRAM) << "lumidary.exe";
    QTest::newRow("the password program")
        << QStringLiteral(LUMIDARY_PASSWD) << "lumidary-passwd.exe";
    QTest::newRow("the console tool") << QStringLiteral(LUMIDARY_DIARY) << "lumidary-diary.exe";
}

void tst_windows::programFilesCarryVersionIconAndManifest()
{
    QFETCH(QString, program);
    QFETCH(QString, fileName);
    const std::wstring file = QDir::toNativeSeparators(program).toStdWString();

    DWORD ignored = 0;
    // The size is 0 if the file has no version resource or cannot be read, which leaves the array
    // empty for the check below.
    QByteArray info(int(GetFileVersionInfoSizeW(file.c_str(), &ignored)), '\0');
    QVERIFY(!info.isEmpty());
    QVERIFY(GetFileVersionInfoW(file.c_str(), 0, DWORD(info.size()), info.data()));
    QCOMPARE(versionValue(info, L"FileVersion"), QStringLiteral("1.0.0.5"));
    QCOMPARE(versionValue(info, L"ProductName"), QStringLiteral("Lumidary"));
    QCOMPARE(versionValue(info, L"OriginalFilename"), fileName);

    // Mapped as data only: no code of the program runs, and its resources can still be looked up.
    const HMODULE image = LoadLibraryExW(
        file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    QVERIFY(image);
    // Everything is gathered before FreeLibrary and checked after it, because a failing check
    // returns at once and would leave the file loaded. The data pointers are also invalid from
    // then on.
    const bool icon = FindResourceW(image, MAKEINTRESOURCEW(1), RT_GROUP_ICON) != nullptr;
    const QList<int> sizes = iconSizes(image);
    const QImage large = iconImage(image, 256);
    QByteArray manifest;
    if (const HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
        const HGLOBAL loaded = LoadResource(image, found);
        manifest = QByteArray(static_cast<const char *>(LockResource(loaded)),
                              qsizetype(SizeofResource(image, found)));
    }
    FreeLibrary(image);
    QVERIFY(icon);
    // Explorer's large views take the 256-pixel image; without it they scale up a small one.
    QCOMPARE(sizes, (QList<int>{256, 64, 48, 32, 16}));
    QCOMPARE(large.size(), QSize(256, 256));
    // The same drawing as the window's icon, not some other picture.
    const QImage drawn = QImage(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../resources/lumidary.png"))
                             .convertToFormat(QImage::Format_ARGB32);
    // Brought to the 64 by 64 pixels and the format of the PNG, so that the two can be compared
    // pixel by pixel.
    const QImage scaled = large.convertToFormat(QImage::Format_ARGB32)
                              .scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QCOMPARE(drawn.size(), QSize(64, 64));
    // Adds up the differences of all four channels; alpha counts too, so a lost transparent
    // background would be noticed.
    qint64 difference = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const QRgb a = drawn.pixel(x, y);
            const QRgb b = scaled.pixel(x, y);
            difference += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b))
                          + qAbs(qBlue(a) - qBlue(b)) + qAbs(qAlpha(a) - qAlpha(b));
        }
    }
    // 64 * 64 * 4 gives 16384 channel values, and their mean difference must stay below 8 out of
    // 255, a sum of at most 131071. That allows for the blur of scaling, which an exact comparison
    // would not.
    QVERIFY2(difference / (64 * 64 * 4) < 8, qPrintable(QString::number(difference)));
    // The manifest is searched as plain text, so quoting, spacing and the order of attributes in
    // it matter to these checks.
    QVERIFY2(manifest.contains("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"),
             manifest.constData());
    QVERIFY2(manifest.contains(">PerMonitorV2<"), manifest.constData());
    QVERIFY2(manifest.contains("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
             manifest.constData());
}

#endif

// Unlike tests of the console tool, these open the program's windows, so they need a full
// application object and not a guiless one.
QTEST_MAIN(tst_windows)
#include "tst_windows.moc"
