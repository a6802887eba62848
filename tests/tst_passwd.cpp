/*
 * Drives the password program as a separate process and checks what it leaves behind: the exit
 * code, the words on its two output streams, and the bytes of the settings file. Most tests make a
 * fresh ProgramFixture, put a settings file in it, run the program on that file and then ask
 * accepts() whether a password opens the stored hash. Input comes through runPasswd(), from a
 * terminal or console through runOnTerminal(), or under strace through runWithFailingCalls() when
 * system calls have to fail. Exit code 0 stands for success, 1 for a refusal or failure that keeps
 * the old password, and 2 for a new password that is in the file although the save could not be
 * confirmed. Tests that need a platform feature or a tool skip themselves where it is missing.
 */
#include "FileBytes.h"
#include "PasswdProgram.h"
#include "ProgramFixture.h"

#include "shell/Controls.h"
#include "shell/TextBox.h"
#include "store/Password.h"
#include "store/Settings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <QDeadlineTimer>
#include <QThread>

#include <string>

#include <windows.h>
#endif

namespace {

// Two sections have a key called hash, so a save that looks for the key without its section would
// damage [other]. The "$old" in the first hash is a marker the tests look for to see that the hash
// was replaced, and the comment line and the url show whether the rest of the file survives.
const QByteArray settings = "; the installation's settings\n"
                            "[web]\n"
                            "url=https://www.example.com/lumidary/\n"
                            "\n"
                            "[password]\n"
                            "hash=\"$argon2id$v=19$old\"\n"
                            "\n"
                            "[other]\n"
                            "hash=kept\n";

struct TerminalRun
{
    // Stays -1 when the program could not be started, did not end in time or, on Unix, crashed, so
    // such a run matches none of the expected codes.
    int exitCode = -1;
    QByteArray echoed; // what the terminal showed of the typing
    // On Unix this is standard error alone. On Windows it is the whole screen, the same text that
    // echoed holds as UTF-8.
    QString err;
};

// The program with its input on a terminal: each line is typed once its prompt stands.
#ifdef Q_OS_WIN
// The text of the console this process is attached to, row by row.
QString consoleScreen()
{
    // CONOUT$ opens the screen of the attached console even when this process has its own standard
    // output redirected to a file or pipe.
    const HANDLE out = CreateFileW(L"CONOUT$",
                                   GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr,
                                   OPEN_EXISTING,
                                   0,
                                   nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info;
    QString screen;
    // With no console or no buffer information the result is an empty string. The callers that
    // poll then count no prompts and simply try again.
    if (out != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(out, &info)) {
        std::wstring row(std::size_t(info.dwSize.X), L' ');
        // The cursor's own row is included because a waiting prompt has no line break after it.
        // Rows come back at full buffer width with blanks as spaces, so a message that wraps is
        // split by a line break here.
        for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
            DWORD got = 0;
            ReadConsoleOutputCharacterW(out, row.data(), DWORD(row.size()), {0, y}, &got);
            screen += QString::fromWCharArray(row.data(), int(got)) + u'\n';
        }
    }
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    return screen;
}

// Types text into the attached console as key presses; a line break is the Return key.
void typeIntoConsole(const QString &text)
{
    // CONIN$ is the input buffer of the attached console, so the keys reach whichever program
    // reads there and not this process's standard input.
    const HANDLE in = CreateFileW(L"CONIN$",
                                  GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr,
                                  OPEN_EXISTING,
                                  0,
                                  nullptr);
    for (const QChar c : text) {
        // Each character makes two records, a press and a release, as a real key does: k == 0
        // gives the press and k == 1 the release.
        INPUT_RECORD keys[2] = {};
        for (int k = 0; k < 2; ++k) {
            keys[k].EventType = KEY_EVENT;
            keys[k].Event.KeyEvent.bKeyDown = k == 0;
            keys[k].Event.KeyEvent.wRepeatCount = 1;
            // Only Return needs a key code. The other characters travel in UnicodeChar with key
            // code 0, so Cyrillic letters can be typed whatever keyboard layout is active.
            keys[k].Event.KeyEvent.wVirtualKeyCode = c == u'\n' ? VK_RETURN : 0;
            keys[k].Event.KeyEvent.uChar.UnicodeChar = c == u'\n' ? L'\r' : wchar_t(c.unicode());
        }
        DWORD written = 0;
        WriteConsoleInputW(in, keys, 2, &written);
    }
    CloseHandle(in);
}
#endif

// Each entry of lines must bring its own line break, since nothing is added here. A run that
// cannot be set up returns the default TerminalRun with exit code -1.
TerminalRun runOnTerminal(const QStringList &arguments, const QList<QByteArray> &lines)
{
#if defined(Q_OS_WIN)
    // The program in a console of its own, typed into as a user types; the screen shows what it
    // echoed, and its prompts and messages, which go to the console too.
    QStringList words{QDir::toNativeSeparators(QStringLiteral(LUMIDARY_PASSWD))};
    // Each word is put in quotes so that a path with spaces stays one argument once the words are
    // joined into a single command line.
    words += arguments;
    for (QString &word : words)
        word = u'"' + word + u'"';
    // CreateProcessW may write into its command line buffer, so it gets the data of a modifiable
    // string and not a constant.
    std::wstring commandLine = words.join(u' ').toStdWString();
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(nullptr,
                        commandLine.data(),
                        nullptr,
                        nullptr,
                        FALSE,
                        CREATE_NEW_CONSOLE,
                        nullptr,
                        nullptr,
                        &startup,
                        &started))
        return {};
    CloseHandle(started.hThread);
    TerminalRun run;
    // A process can be attached to one console at a time, so this one has to leave its own before
    // it can join the program's.
    FreeConsole();
    // One limit of 30 seconds covers both attaching and the waits for all prompts; it does not
    // start anew for each line.
    QDeadlineTimer deadline(30000);
    bool attached = false;
    // Attaching fails until the new process has its console up, hence the retry every 10 ms.
    while (!(attached = AttachConsole(started.dwProcessId)) && !deadline.hasExpired())
        QThread::msleep(10);
    for (qsizetype typed = 0; attached && typed < lines.size(); ++typed) {
        // Prompts are counted by their ": ". Before the first line (typed = 0) at least one must
        // be on the screen, before the second (typed = 1) at least two. The echo check relies on
        // the program having turned echo off by the time a prompt shows.
        while (consoleScreen().count(u": ") <= typed && !deadline.hasExpired())
            QThread::msleep(10);
        typeIntoConsole(QString::fromUtf8(lines.at(typed)));
    }
    if (WaitForSingleObject(started.hProcess, 60000) == WAIT_OBJECT_0) {
        DWORD code = 0;
        if (GetExitCodeProcess(started.hProcess, &code))
            run.exitCode = int(code);
    }
    CloseHandle(started.hProcess);
    // The console outlives the program as long as this process is attached to it, so the final
    // screen can still be read after the exit. It has to be read before FreeConsole(), which lets
    // the console go.
    if (attached) {
        run.err = consoleScreen();
        run.echoed = run.err.toUtf8();
        FreeConsole();
    }
    return run;
#elif !defined(Q_OS_UNIX)
    Q_UNUSED(arguments)
    Q_UNUSED(lines)
    return {};
#else
    int master = -1;
    int slave = -1;
    // The slave end becomes the program's standard input, and the master end is where the test
    // types and later reads back the echo.
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return {};
    QProcess process;
    // With forwarding, QProcess makes no pipe for standard input. The modifier then runs in the
    // child before the program starts and puts the terminal on descriptor 0. Output and error stay
    // pipes, so the terminal itself shows nothing but the echo of the typing.
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.setChildProcessModifier([slave] { dup2(slave, STDIN_FILENO); });
    process.start(QStringLiteral(LUMIDARY_PASSWD), arguments);
    // waitForReadyRead() watches only the current read channel, and the prompts arrive on standard
    // error. Left on standard output, the wait below would miss them.
    process.setReadChannel(QProcess::StandardError);
    QByteArray err;
    for (qsizetype typed = 0; process.waitForStarted() && typed < lines.size(); ++typed) {
        // The same count as on Windows: line number typed waits for typed + 1 prompts. Ten seconds
        // without new output, or the end of the program, also ends the wait, and the line is then
        // written anyway.
        while (err.count(": ") <= typed && process.waitForReadyRead(10000))
            err += process.readAllStandardError();
        if (write(master, lines.at(typed).constData(), size_t(lines.at(typed).size())) < 0)
            break;
    }
    TerminalRun run;
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    // Joins what was read while waiting for prompts with whatever came after the last line was
    // typed, such as the final message.
    run.err = QString::fromUtf8(err + process.readAllStandardError());
    // The slave end is still open in this process, so a blocking read would hang once the echo is
    // used up. Non-blocking, it returns -1 and the loop ends.
    fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[256];
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;)
        run.echoed.append(buffer, got);
    close(slave);
    close(master);
    return run;
#endif
}

// The file itself need not exist; takesTheLineAsTyped() relies on the program making it.
QStringList settingsOption(const ProgramFixture &program)
{
    return {QStringLiteral("--settings"), program.path(QStringLiteral("lumidary.ini"))};
}

// The password program under strace, each of the calls named failing as the injection says
// ("fsync:error=EIO"); empty where strace is missing or may not trace here.
std::optional<Run> runWithFailingCalls(const QStringList &injections,
                                       const ProgramFixture &program,
                                       const QByteArray &input)
{
    // Where strace is not installed, which includes the platforms that do not have it, the result
    // is empty and the caller skips its test.
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        return std::nullopt;
    // -f follows child processes and threads too, while -qq and -o /dev/null keep strace's own
    // lines out of standard error, so run.err holds the program's messages and can be compared.
    QStringList arguments{QStringLiteral("-f"),
                          QStringLiteral("-qq"),
                          QStringLiteral("-o"),
                          QStringLiteral("/dev/null")};
    for (const QString &injection : injections)
        arguments << QStringLiteral("-e") << QStringLiteral("inject=") + injection;
    arguments << QStringLiteral(LUMIDARY_PASSWD) << settingsOption(program);
    // strace takes the place of the program to run, and the password program with its settings
    // option comes last among its arguments. The input still reaches it because strace passes its
    // standard input on.
    const Run run = runPasswd(arguments, input, strace);
    // A refusal to trace is reported by strace with the name of the ptrace call. That says nothing
    // about the password program, so it counts as unavailable and not as a failed run.
    if (run.err.contains(QLatin1String("PTRACE")) || run.err.contains(QLatin1String("ptrace")))
        return std::nullopt;
    return run;
}

// Reads the file anew on each call, so it judges what is on disk now. A file whose hash cannot be
// read gives false for every password, which is why the tests also check a password that must be
// accepted.
bool accepts(const ProgramFixture &program, const QString &password)
{
    const store::PasswordHash setting
        = store::readPasswordHash(program.path(QStringLiteral("lumidary.ini")));
    return setting.status == store::PasswordHash::Ok
           && store::verifyPassword(setting.hash, password);
}

} // namespace

// Qt Test runs the private slots in order of declaration. A slot ending in _data fills the table
// for the slot of the same name, which then runs once per row.
class tst_passwd : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this by its name after each test function and after each data row, also when a
    // check failed or the row was skipped.
    void cleanup();

    void setsAPasswordTheGateAccepts();
    void takesTheLineAsTyped_data();
    void takesTheLineAsTyped();
    void readsTwiceUnseenFromATerminal_data();
    void readsTwiceUnseenFromATerminal();
    void refusesAPasswordTheBoxCannotTake_data();
    void refusesAPasswordTheBoxCannotTake();
    void findsTheSettingsBesideItself();
    void ownConsoleWindowWaitsForEnter();
    void helpAndErrorsArePrintedLegibly();
    void helpSpeaksRussianThroughout_data();
    void helpSpeaksRussianThroughout();
    void leavesSettingsThatAreNoFileUntouched_data();
    void leavesSettingsThatAreNoFileUntouched();
    void failedWriteLeavesTheSettingsAndSaysSo();
    void failedSyncLeavesTheSettingsAndSaysSo();
    void unconfirmedSaveSaysTheNewPasswordHolds();
    void settingsKeepTheirOwnerAndModeOrStartPrivate_data();
    void settingsKeepTheirOwnerAndModeOrStartPrivate();
    void shippedSettingsHoldAHashAndNoAddress();
};

// Checking after each row ties a screen left open to the test that opened it, before the next
// fixture is made.
void tst_passwd::cleanup()
{
    ProgramFixture::checkNoScreenLeft();
}

void tst_passwd::setsAPasswordTheGateAccepts()
{
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    program.writeFile(QStringLiteral("lumidary.ini"), settings);

    const Run run = runPasswd(settingsOption(program), "Сезам-1\n");
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.contains(QStringLiteral("lumidary.ini")));
    // The password must not show up on either stream, even in a message of success.
    QVERIFY(!run.out.contains(QStringLiteral("Сезам"))
            && !run.err.contains(QStringLiteral("Сезам")));
    QCOMPARE(store::webPageUrl(program.appPath()),
             QStringLiteral("https://www.example.com/lumidary/"));
    // The start and end of the file must match byte for byte, so only the [password] section may
    // change. Two "hash=" in all show that the old line was replaced and not joined by a second
    // one.
    const QByteArray written = program.readFile(QStringLiteral("lumidary.ini"));
    QVERIFY(!written.contains("Сезам"));
    QVERIFY(!written.contains("$old"));
    QVERIFY(written.startsWith("; the installation's settings\n[web]\n"));
    QVERIFY(written.endsWith("\n[other]\nhash=kept\n"));
    QCOMPARE(written.count("hash="), 2);

    // The same password is now typed into the application's own form, which shows that the file
    // works for its real reader and not only for the store functions. The click on Form1 has to
    // come first, since PassForm is looked up after it.
    program.Show(QStringLiteral("Form1"));
    program.click(QStringLiteral("Form1"), 1);
    auto *text1
        = control<QLineEdit>(program.screen(QStringLiteral("PassForm")), QStringLiteral("Text1"));
    QVERIFY(text1);
    ProgramFixture::typeInto(text1, QStringLiteral("Сезам-1"));
    program.click(QStringLiteral("PassForm"), 0);
    QCOMPARE(program.loaded(), QStringList{"readnote"});

    // A second run changes it again: the old password no longer opens.
    QCOMPARE(runPasswd(settingsOption(program), "другой\n").exitCode, 0);
    QVERIFY(accepts(program, QStringLiteral("другой")));
    QVERIFY(!accepts(program, QStringLiteral("Сезам-1")));
    QCOMPARE(store::webPageUrl(program.appPath()),
             QStringLiteral("https://www.example.com/lumidary/"));
}

// Each row pairs the password that must be stored with a near miss that would be accepted if the
// line were cut, trimmed or read too far.
void tst_passwd::takesTheLineAsTyped_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("notPassword");
    // Ten letters are the longest password taken. They are 20 bytes in UTF-8, so a limit counted
    // in bytes would refuse this row, and one that cut the last letter would accept the
    // nine-letter near miss.
    QTest::newRow("ten Cyrillic letters") << QByteArray("абвгдеёжзи\n") << "абвгдеёжзи"
                                          << "абвгдеёжз";
#ifdef Q_OS_WIN
    // A piped line ending in a space is refused there: cmd puts one before the bar.
    QTest::newRow("spaces are part of it") << QByteArray(" a b\n") << " a b"
                                           << "a b";
#else
    QTest::newRow("spaces are part of it") << QByteArray(" a b \n") << " a b "
                                           << "a b";
#endif
    // Both bytes of the line break must go. If only the LF were removed, the stored password would
    // be "pw42\r", which nobody could type into the box.
    QTest::newRow("CR LF line break") << QByteArray("pw42\r\n") << "pw42"
                                      << "pw42\r";
    QTest::newRow("no line break") << QByteArray("pw42") << "pw42"
                                   << "pw4";
    QTest::newRow("first line only") << QByteArray("pw42\nmore\n") << "pw42"
                                     << "more";
}

void tst_passwd::takesTheLineAsTyped()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, password);
    QFETCH(QString, notPassword);
    ProgramFixture program; // no settings file yet: it is made
    QCOMPARE(runPasswd(settingsOption(program), input).exitCode, 0);
    QVERIFY(accepts(program, password));
    QVERIFY(!accepts(program, notPassword));
}

void tst_passwd::readsTwiceUnseenFromATerminal_data()
{
    // again carries its own line break, while the test adds one to password.
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("again");
    QTest::addColumn<bool>("set");
    QTest::newRow("the same twice") << "tty-pw9" << QByteArray("tty-pw9\n") << true;
    QTest::newRow("a different second") << "tty-pw9" << QByteArray("tty-pw8\n") << false;
    QTest::newRow("Cyrillic letters") << "сезам-1" << QByteArray("сезам-1\n") << true;
}

void tst_passwd::readsTwiceUnseenFromATerminal()
{
    QFETCH(QString, password);
    QFETCH(QByteArray, again);
    QFETCH(bool, set);
#if !defined(Q_OS_UNIX) && !defined(Q_OS_WIN)
    QSKIP("needs a pseudo-terminal or a console");
#endif
    ProgramFixture program;
    program.writeFile(QStringLiteral("lumidary.ini"), settings);
    const TerminalRun run
        = runOnTerminal(settingsOption(program), {password.toUtf8() + '\n', again});
    QCOMPARE(run.exitCode, set ? 0 : 1);
    // The second line is trimmed before the search because only its visible characters count; the
    // line break alone may well be echoed.
    QVERIFY2(!run.echoed.contains(password.toUtf8()) && !run.echoed.contains(again.trimmed()),
             run.echoed.constData());
    QVERIFY2(run.err.contains(QStringLiteral("Ещё раз: ")), qUtf8Printable(run.err));
    // After a mismatch the first entry must not have been stored either. The comparison of the
    // whole file below shows that it was not written at all.
    QCOMPARE(accepts(program, password), set);
    if (!set) {
        QVERIFY2(run.err.contains(QStringLiteral("не совпадают")), qUtf8Printable(run.err));
        QCOMPARE(program.readFile(QStringLiteral("lumidary.ini")), settings);
    }
}

void tst_passwd::refusesAPasswordTheBoxCannotTake_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("why");
    // An empty line and an input that ends at once get the same answer, so a closed pipe cannot
    // set an empty password.
    QTest::newRow("empty line") << QByteArray("\n") << "пуст";
    QTest::newRow("no input") << QByteArray() << "пуст";
    QTest::newRow("eleven characters") << QByteArray("абвгдеёжзий\n") << "длиннее 10";
    QTest::newRow("far too long") << QByteArray(500, 'x') + '\n' << "длиннее 10";
    QTest::newRow("a tab") << QByteArray("pass\tword\n") << "управляющие";
    // A NUL would have cut the password there: "ab" set, and reported as set.
    QTest::newRow("a NUL") << QByteArray("ab\0cdef\n", 8) << "управляющие";
    // These four bytes are "1" and a line break in little-endian UTF-16. Read as bytes, the first
    // line is "1" and a NUL, so the refusal speaks of control characters.
    QTest::newRow("UTF-16") << QByteArray("1\0\n\0", 4) << "управляющие";
#ifndef Q_OS_WIN
    // Windows reads such a line in the console's code page, as cmd pipes it.
    QTest::newRow("not UTF-8") << QByteArray("\xcf\xe0\xf0\xee\xeb\xfc\n") << "UTF-8";
#endif
}

// Besides the code and the reason, each refusal must say that the password is unchanged, and the
// untouched bytes of the file must bear that out.
void tst_passwd::refusesAPasswordTheBoxCannotTake()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, why);
    ProgramFixture program;
    program.writeFile(QStringLiteral("lumidary.ini"), settings);
    const Run run = runPasswd(settingsOption(program), input);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(why), qUtf8Printable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("Пароль не изменён.")), qUtf8Printable(run.err));
    QCOMPARE(program.readFile(QStringLiteral("lumidary.ini")), settings);
}

void tst_passwd::helpAndErrorsArePrintedLegibly()
{
    // No settings file is involved: help must be printed and the program must end with empty
    // input.
    const Run help = runPasswd({QStringLiteral("--help")}, {});
    QCOMPARE(help.exitCode, 0);
    QVERIFY2(help.out.contains(QStringLiteral("Задаёт пароль доступа к ежедневнику Lumidary.")),
             qUtf8Printable(help.out));
    QVERIFY2(help.out.contains(QStringLiteral("Файл настроек")), qUtf8Printable(help.out));
    const Run wrong = runPasswd({QStringLiteral("--no-such-option")}, "pw42\n");
    QCOMPARE(wrong.exitCode, 1);
    QVERIFY2(wrong.err.contains(QStringLiteral("no-such-option")), qUtf8Printable(wrong.err));
}

void tst_passwd::helpSpeaksRussianThroughout_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The code also tells the test where to look: help that was asked for belongs on standard
    // output, help after a mistake on standard error.
    QTest::addColumn<int>("exitCode");
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0;
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << 0;
    QTest::newRow("--help-all") << QStringList{QStringLiteral("--help-all")} << 0;
#ifdef Q_OS_WIN
    QTest::newRow("/?") << QStringList{QStringLiteral("/?")} << 0;
#endif
    QTest::newRow("an extra argument") << QStringList{QStringLiteral("лишний")} << 1;
    QTest::newRow("an unknown key") << QStringList{QStringLiteral("--ключ")} << 1;
    QTest::newRow("a key without its value") << QStringList{QStringLiteral("--settings")} << 1;
    QTest::newRow("a value for a key without one") << QStringList{QStringLiteral("--help=1")} << 1;
}

void tst_passwd::helpSpeaksRussianThroughout()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    const Run run = runPasswd(arguments, {});
    QCOMPARE(run.exitCode, exitCode);
    const QString help = exitCode == 0 ? run.out : run.err;
    // Names stay as they are typed; every other word is Russian.
    QString words = help;
    // The lookarounds let a name go only as a whole word. "--help" is removed, but in "--help-all"
    // the hyphen after "--help" blocks the match, so that text would stay and fail the check
    // below.
    words.remove(QRegularExpression(QStringLiteral(
        R"((?<![\w-])(lumidary-passwd(\.exe)?|lumidary\.ini|Lumidary|--?(h|help|s|settings))(?![\w-]))")));
    // Finds the first run of Latin letters still left; the failure message shows it together with
    // the full text.
    const QRegularExpressionMatch latin
        = QRegularExpression(QStringLiteral("[A-Za-z]+")).match(words);
    QVERIFY2(!latin.hasMatch(), qUtf8Printable(latin.captured() + QStringLiteral(" in\n") + help));
    // Checked for the error rows as well, so a wrong argument must bring up the usage and the
    // options and not just a complaint.
    QVERIFY2(help.contains(QStringLiteral("Использование: lumidary-passwd")), qUtf8Printable(help));
    QVERIFY2(help.contains(QStringLiteral("--settings <файл>")), qUtf8Printable(help));
}

void tst_passwd::findsTheSettingsBesideItself()
{
    ProgramFixture program;
    const QString copy = program.path(QStringLiteral("lumidary-passwd"));
    QVERIFY(QFile::copy(QStringLiteral(LUMIDARY_PASSWD), copy));
    program.writeFile(QStringLiteral("lumidary.ini"), settings);
    // Run from the copy and without --settings, the program has only its own folder to go by. The
    // fixture's file lies there, so accepts() sees the new hash only if that file was found.
    QCOMPARE(runPasswd({}, "beside\n", copy).exitCode, 0);
    QVERIFY(accepts(program, QStringLiteral("beside")));
}

// This does not use runOnTerminal() because that stays attached until the program ends, whereas
// here the program must be the only one on its console when it finishes.
void tst_passwd::ownConsoleWindowWaitsForEnter()
{
#ifndef Q_OS_WIN
    QSKIP("only a Windows console closes with its program");
#else
    ProgramFixture program;
    program.writeFile(QStringLiteral("lumidary.ini"), settings);
    // Started as Explorer starts it, in a console of its own, the password typed there.
    QStringList words{QDir::toNativeSeparators(QStringLiteral(LUMIDARY_PASSWD))};
    words += settingsOption(program);
    for (QString &word : words)
        word = u'"' + word + u'"';
    std::wstring commandLine = words.join(u' ').toStdWString();
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    QVERIFY(CreateProcessW(nullptr,
                           commandLine.data(),
                           nullptr,
                           nullptr,
                           FALSE,
                           CREATE_NEW_CONSOLE,
                           nullptr,
                           nullptr,
                           &startup,
                           &started));
    CloseHandle(started.hThread);
    FreeConsole();
    // Shared by attaching, both prompts and the later wait for the closing message.
    QDeadlineTimer deadline(30000);
    bool attached = false;
    while (!(attached = AttachConsole(started.dwProcessId)) && !deadline.hasExpired())
        QThread::msleep(10);
    QVERIFY(attached);
    for (int typed = 0; typed < 2; ++typed) {
        while (consoleScreen().count(u": ") <= typed && !deadline.hasExpired())
            QThread::msleep(10);
        typeIntoConsole(QStringLiteral("own-pw1\n"));
    }
    // The console left to the program alone, long before its hash is made.
    FreeConsole();
    // Polls the file, since after detaching there is no screen to read. Once the new hash is
    // there, the program has done its writing.
    QTRY_VERIFY_WITH_TIMEOUT(accepts(program, QStringLiteral("own-pw1")), 30000);
    // Its password written, the program is at its end: it would be gone by now if it did not wait.
    const DWORD early = WaitForSingleObject(started.hProcess, 2000);

    QString screen;
    // Rejoins the console only if the program is still there. Otherwise screen stays empty and the
    // check of early fails first, naming the real cause.
    if (early == WAIT_TIMEOUT && AttachConsole(started.dwProcessId)) {
        while (!(screen = consoleScreen()).contains(QStringLiteral("Нажмите Enter"))
               && !deadline.hasExpired())
            QThread::msleep(10);
        typeIntoConsole(QStringLiteral("\n"));
    }
    // Handles are closed and the console is left before the checks, because a failing check
    // returns from the function at once.
    const DWORD ended = WaitForSingleObject(started.hProcess, 30000);
    // Starts as 1 so that a failed query cannot pass for success.
    DWORD code = 1;
    GetExitCodeProcess(started.hProcess, &code);
    CloseHandle(started.hProcess);
    FreeConsole();
    QCOMPARE(early, DWORD(WAIT_TIMEOUT));
    QVERIFY2(screen.contains(QStringLiteral("Пароль доступа записан")), qUtf8Printable(screen));
    QVERIFY2(screen.contains(QStringLiteral("Нажмите Enter, чтобы закрыть это окно.")),
             qUtf8Printable(screen));
    QCOMPARE(ended, DWORD(WAIT_OBJECT_0));
    QCOMPARE(code, DWORD(0));
#endif
}

void tst_passwd::failedWriteLeavesTheSettingsAndSaysSo()
{
#ifndef Q_OS_UNIX
    QSKIP("needs a file size limit");
#else
    ProgramFixture program;
    // Larger than the limit, as a settings file with comments may well be.
    const QByteArray large = settings + "; " + QByteArray(6000, 'x') + '\n';
    program.writeFile(QStringLiteral("lumidary.ini"), large);
    const QString path = program.path(QStringLiteral("lumidary.ini"));

    // The store function is tried first within this process, which gives access to SaveResult; the
    // program's exit code and messages follow below.
    const store::SaveResult saved = underFileSizeLimit(
        [&] { return store::writePasswordHash(path, store::hashPassword(QStringLiteral("x1"))); });
    QVERIFY(!saved.ok);
    QVERIFY(saysWhy(saved.failure));
    QCOMPARE(program.readFile(QStringLiteral("lumidary.ini")), large);

    // The limit and the ignored signal pass on to the program started meanwhile.
    const Run run = underFileSizeLimit([&] { return runPasswd(settingsOption(program), "x1\n"); });
    QVERIFY2(run.exitCode > 0, qUtf8Printable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("Не удалось записать файл настроек")),
             qUtf8Printable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("Пароль не изменён.")), qUtf8Printable(run.err));
    // Nothing on standard output means that success was not announced before the failure was
    // noticed.
    QVERIFY(run.out.isEmpty());
    QCOMPARE(program.readFile(QStringLiteral("lumidary.ini")), large);
#endif
}

void tst_passwd::leavesSettingsThatAreNoFileUntouched_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a pipe") << "pipe";
    // Run as root, a save over it would have replaced the system's null device.
    QTest::newRow("/dev/null") << "/dev/null";
}

void tst_passwd::leavesSettingsThatAreNoFileUntouched()
{
    QFETCH(QString, what);
    ProgramFixture program;
    QString path = program.path(QStringLiteral("lumidary.ini"));
    if (what == QLatin1String("folder")) {
        QVERIFY(QDir(program.appPath()).mkdir(QStringLiteral("lumidary.ini")));
    } else if (what == QLatin1String("pipe")) {
#ifdef Q_OS_UNIX
        // Opening a pipe for reading in the usual way waits until someone opens it for writing,
        // and nobody does here. The program must refuse it without getting stuck.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#else
        QSKIP("needs a named pipe");
#endif
    } else {
        path = what;
        if (!QFileInfo(path).exists())
            QSKIP("no /dev/null here");
    }
    // Taken after the folder or pipe is made, so that any later difference comes from the program.
    const QByteArray before = program.snapshot();
    const Run run = runPasswd({QStringLiteral("--settings"), path}, "pw42\n");
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QDir::toNativeSeparators(path)), qUtf8Printable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("Пароль не изменён.")), qUtf8Printable(run.err));
    QCOMPARE(program.snapshot(), before);
#ifdef Q_OS_UNIX
    // The device lies outside the fixture, so the snapshot cannot vouch for it. A regular file in
    // its place would fail S_ISCHR.
    if (what == QLatin1String("/dev/null")) {
        struct stat info;
        QCOMPARE(::stat("/dev/null", &info), 0);
        QVERIFY(S_ISCHR(info.st_mode));
    }
#endif
}

void tst_passwd::failedSyncLeavesTheSettingsAndSaysSo()
{
    ProgramFixture program;
    program.writeFile(QStringLiteral("lumidary.ini"), settings);
    // A disk that cannot keep what was written: fdatasync() fails with EIO.
    const std::optional<Run> traced
        = runWithFailingCalls({QStringLiteral("fdatasync:error=EIO")}, program, "x1\n");
    if (!traced)
        QSKIP("needs strace, tracing allowed");
    const Run &run = *traced;
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("ошибка ввода-вывода")), qUtf8Printable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("Пароль не изменён.")), qUtf8Printable(run.err));
    QVERIFY(run.out.isEmpty());
    QCOMPARE(program.readFile(QStringLiteral("lumidary.ini")), settings);
    // Hidden files are listed too, so a temporary file left behind by the failed save is found
    // even if its name starts with a dot.
    QCOMPARE(QDir(program.appPath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"lumidary.ini"});
}

void tst_passwd::unconfirmedSaveSaysTheNewPasswordHolds()
{
    ProgramFixture program;
    program.writeFile(QStringLiteral("lumidary.ini"), settings);
    // The new file is swapped in, the folder cannot be synced, and neither the swap back nor the
    // rename back succeeds: the new hash stays in the file.
    const std::optional<Run> traced
        = runWithFailingCalls({QStringLiteral("fsync:error=EIO"),
                               QStringLiteral("renameat2:error=EIO:when=2+"),
                               QStringLiteral("rename:error=EIO")},
                              program,
                              "x1\n");
    if (!traced)
        QSKIP("needs strace, tracing allowed");
    const Run &run = *traced;
    // Where the first swap is not supported, the save takes another course and the old bytes are
    // in the file again. The case meant here did not arise, so the test is skipped.
    if (program.readFile(QStringLiteral("lumidary.ini")) == settings)
        QSKIP("the file system here swaps no files, so the old file went back");
    QVERIFY(accepts(program, QStringLiteral("x1")));
    // Code 2 keeps this apart from the failures with code 1, after which the old password still
    // holds. The message must likewise not claim that the password is unchanged.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(!run.err.contains(QStringLiteral("не изменён")), qUtf8Printable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("и уже действует")), qUtf8Printable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("ошибка ввода-вывода")), qUtf8Printable(run.err));
    QVERIFY2(
        run.err.contains(QDir::toNativeSeparators(program.path(QStringLiteral("lumidary.ini")))),
        qUtf8Printable(run.err));
    QVERIFY(run.out.isEmpty());
}

void tst_passwd::settingsKeepTheirOwnerAndModeOrStartPrivate_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("mode");
    QTest::newRow("a new settings file") << false << 0600;
    QTest::newRow("another owner's, readable by the group") << true << 0640;
}

void tst_passwd::settingsKeepTheirOwnerAndModeOrStartPrivate()
{
#ifndef Q_OS_UNIX
    QSKIP("Windows keeps its default access lists");
#else
    QFETCH(bool, existing);
    QFETCH(int, mode);
    // Handing a file to another owner with chown() takes root as well, so without it this row
    // cannot even be set up.
    if (existing && getuid() != 0)
        QSKIP("only root can run the program on another owner's file");
    ProgramFixture program;
    const QByteArray path = QFile::encodeName(program.path(QStringLiteral("lumidary.ini")));
    if (existing) {
        program.writeFile(QStringLiteral("lumidary.ini"), settings);
        QCOMPARE(chmod(path.constData(), mode_t(mode)), 0);
        // An owner and group other than root's. A save that made a new file and left it as made
        // would give it to root, which the checks below would notice.
        QCOMPARE(chown(path.constData(), 65534, 65534), 0);
    }
    QCOMPARE(runPasswd(settingsOption(program), "pw42\n").exitCode, 0);
    QVERIFY(accepts(program, QStringLiteral("pw42")));
    struct stat info;
    QCOMPARE(::stat(path.constData(), &info), 0);
    // The mask drops the file type bits and keeps the permissions along with set-user-ID,
    // set-group-ID and sticky, so none of these may appear either.
    QCOMPARE(int(info.st_mode & 07777), mode);
    // A file the program made belongs to the user and group running it; an existing one must keep
    // the 65534 set above.
    QCOMPARE(info.st_uid, existing ? uid_t(65534) : getuid());
    QCOMPARE(info.st_gid, existing ? gid_t(65534) : getgid());
#endif
}

void tst_passwd::shippedSettingsHoldAHashAndNoAddress()
{
    // The path starts from this test's source folder, so the file checked is the one in the source
    // tree.
    const QString shipped = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../dist/lumidary.ini");
    const store::PasswordHash setting = store::readPasswordHash(shipped);
    QCOMPARE(setting.status, store::PasswordHash::Ok);
    // No address of anyone's: the key stands there empty, to be filled in.
    QFile file(shipped);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray url = store::settingValue(file.readAll(), "web", "url");
    // A null value means that the key is missing, an empty one that it is there with nothing after
    // it. Both checks are needed, since isEmpty() alone is also true for a missing key.
    QVERIFY(!url.isNull());
    QVERIFY(url.isEmpty());
}

// Supplies main() with an application object, which the forms and the QLineEdit need. The moc
// output is included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(tst_passwd)
#include "tst_passwd.moc"
