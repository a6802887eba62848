/*
 * Checks how a desktop entry is made to follow a program whose folder has moved. The first test
 * works on bytes alone: desktopEntryPointedAt takes an entry and the running program's path, and
 * returns the new entry, or nothing if it should stay. The others run refreshDesktopEntry on
 * lumidary.desktop in a temporary folder, and look at its return value and at what is on the disk
 * afterwards. installedEntry builds both the input and the expected entries, so a difference in a
 * single byte fails a comparison.
 */
#include "store/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// The entry as the install writes it, for a program in folder.
QByteArray installedEntry(const QByteArray &exec, const QByteArray &tryExec, const QByteArray &icon)
{
    // The three values go in exactly as given, so the caller passes each in its escaped form. They
    // need separate arguments because Exec is quoted and escaped differently from TryExec and
    // Icon.
    return "[Desktop Entry]\nType=Application\nName=Lumidary\nName[ru]=Lumidary\nComment=Diary\n"
           "Comment[ru]=Ежедневник\nIcon="
           + icon + "\nExec=" + exec + "\nTryExec=" + tryExec
           + "\nTerminal=false\nCategories=Office;Calendar;\nStartupWMClass=lumidary\n"
             "X-Lumidary-Version=1.0.0.5\n";
}

// A file that cannot be opened reads as empty, so a missing entry and an empty one look alike
// here; a caller who needs the difference checks for existence too.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed check returns only from this helper. The test is marked as failed, but its function
// runs on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class tst_desktopentry : public QObject
{
    Q_OBJECT

private slots:
    void entryIsPointedAtTheRunningProgram_data();
    void entryIsPointedAtTheRunningProgram();
    void movedFolderRewritesItsEntryOnce();
    void entryNamingThisProgramIsLeftAlone_data();
    void entryNamingThisProgramIsLeftAlone();
    void onlyASmallEntryStandingInTheFolderIsRewritten_data();
    void onlyASmallEntryStandingInTheFolderIsRewritten();
};

void tst_desktopentry::entryIsPointedAtTheRunningProgram_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QByteArray>("expected"); // empty: left as it is

    const QByteArray old = installedEntry(
        "\"/old/Lumidary/lumidary\"", "/old/Lumidary/lumidary", "/old/Lumidary/lumidary.png");
    // An empty result stands for "no change", so an entry that already names the program is not
    // handed back as a copy.
    QTest::newRow("names this program") << old << "/old/Lumidary/lumidary" << QByteArray();
    // The icon moves as well, because it lay in the old program's folder.
    QTest::newRow("moved") << old << "/home/me/Diary/lumidary"
                           << installedEntry("\"/home/me/Diary/lumidary\"",
                                             "/home/me/Diary/lumidary",
                                             "/home/me/Diary/lumidary.png");
    // Quotes, back quotes, dollars and backslashes are escaped inside the quotes, and every
    // backslash once more as any value's; a percent sign is doubled.
    const QByteArray odd = installedEntry(R"("/m/My \\"D\\" \\`x\\` \\$1 \\\\ 5%%/lumidary")",
                                          R"(/m/My "D" `x` $1 \\ 5%/lumidary)",
                                          R"(/m/My "D" `x` $1 \\ 5%/lumidary.png)");
    QTest::newRow("escaped path, this program")
        << odd << R"(/m/My "D" `x` $1 \ 5%/lumidary)" << QByteArray();
    // One backslash in the path becomes four in Exec and two in TryExec and Icon. The percent sign
    // is doubled in Exec only: 5% turns into 5%% there and stays 5% in the other two.
    QTest::newRow("to an escaped path") << old << R"(/m/My "D" `x` $1 \ 5%/lumidary)" << odd;
    QTest::newRow("from an escaped path") << odd << "/old/Lumidary/lumidary" << old;
    // Only the program part of Exec is replaced. TryExec and Icon are absent from the entry and
    // are not added.
    QTest::newRow("arguments kept")
        << QByteArray("[Desktop Entry]\nExec=\"/old/L/lumidary\" %U --x\n") << "/new/L/lumidary"
        << QByteArray("[Desktop Entry]\nExec=\"/new/L/lumidary\" %U --x\n");
    // The whole line is written anew: the spaces around the equals sign go and the path gains
    // quotes.
    QTest::newRow("unquoted program")
        << QByteArray("[Desktop Entry]\nExec = /old/L/lumidary\n") << "/new/L/lumidary"
        << QByteArray("[Desktop Entry]\nExec=\"/new/L/lumidary\"\n");
    // This icon is not in the old program's folder, so it stays. The second Exec stays too, as it
    // belongs to another group than [Desktop Entry].
    QTest::newRow("an icon of elsewhere kept")
        << QByteArray("[Desktop Entry]\nIcon=/usr/share/pixmaps/diary.png\nExec=/old/L/lumidary\n"
                      "[Desktop Action new]\nExec=/old/L/lumidary\n")
        << "/new/L/lumidary"
        << QByteArray("[Desktop Entry]\nIcon=/usr/share/pixmaps/diary.png\n"
                      "Exec=\"/new/L/lumidary\"\n[Desktop Action new]\nExec=/old/L/lumidary\n");
    // Another program's entry, as a link or a copy may bring one into the folder.
    QTest::newRow("another program")
        << QByteArray("[Desktop Entry]\nName=Firefox\nExec=/usr/lib/firefox/firefox %u\n"
                      "TryExec=/usr/lib/firefox/firefox\nIcon=/usr/lib/firefox/firefox.png\n")
        << "/new/L/lumidary" << QByteArray();
    // The file name must match in full; a common beginning is not enough.
    QTest::newRow("a program named like this one")
        << QByteArray("[Desktop Entry]\nExec=/old/L/lumidary-old\n") << "/new/L/lumidary"
        << QByteArray();
    // It is the last part of the path that is compared, here "run", not a folder on the way to it.
    QTest::newRow("a program in a folder named like this one")
        << QByteArray("[Desktop Entry]\nExec=/old/lumidary/run\n") << "/new/L/lumidary"
        << QByteArray();
    // A bare name has no folder that could have moved, so there is nothing to correct.
    QTest::newRow("a program on the search path")
        << QByteArray("[Desktop Entry]\nExec=lumidary\n") << "/new/L/lumidary" << QByteArray();
    QTest::newRow("no program") << QByteArray("[Desktop Entry]\nName=Lumidary\n")
                                << "/new/L/lumidary" << QByteArray();
    // The length 23 is given because the text starts with a zero byte; taken as a C string it
    // would be empty and the row would test nothing.
    QTest::newRow("not an entry") << QByteArray("\x00\xff\nExec=/old/L/lumidary", 23)
                                  << "/new/L/lumidary" << QByteArray();
}

void tst_desktopentry::entryIsPointedAtTheRunningProgram()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, program);
    QFETCH(QByteArray, expected);
    QCOMPARE(store::desktopEntryPointedAt(entry, program), expected);
}

void tst_desktopentry::movedFolderRewritesItsEntryOnce()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    const QString entry = dir.filePath(QStringLiteral("lumidary.desktop"));
    const QString program = dir.filePath(QStringLiteral("lumidary"));
    writeAll(entry,
             installedEntry("\"/gone/Lumidary/lumidary\"",
                            "/gone/Lumidary/lumidary",
                            "/gone/Lumidary/lumidary.png"));
    // Permissions narrower than the usual ones, so that the later check can tell whether the
    // rewritten file kept them.
    QVERIFY(QFile::setPermissions(entry, QFile::ReadOwner | QFile::WriteOwner));

    QVERIFY(store::refreshDesktopEntry(dir.path(), program));
    const QByteArray quoted = '"' + program.toUtf8() + '"';
    QCOMPARE(readAll(entry),
             installedEntry(quoted, program.toUtf8(), (dir.path() + "/lumidary.png").toUtf8()));
    // The mask keeps Qt's owner, group and other bits and drops the user bits, which describe
    // whoever runs the test and would upset the comparison.
    QCOMPARE(QFileInfo(entry).permissions() & QFileDevice::Permissions(0x7077),
             QFile::ReadOwner | QFile::WriteOwner);
    // Written atomically by the store's writer: no staging file stays behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"lumidary.desktop"});

    const QDateTime written = QFileInfo(entry).lastModified();
    // The first call made the entry name this program, so the second must report no change. The
    // unchanged time shows that it did not write the same bytes again.
    QVERIFY(!store::refreshDesktopEntry(dir.path(), program));
    QCOMPARE(QFileInfo(entry).lastModified(), written);
}

void tst_desktopentry::entryNamingThisProgramIsLeftAlone_data()
{
    QTest::addColumn<QString>("named"); // relative to the temporary folder; empty: no entry
    QTest::newRow("no desktop entry") << "";
    QTest::newRow("this program") << "real/lumidary";
    // The path differs from the program's as text but leads to the same file, so comparing strings
    // alone would rewrite this entry.
    QTest::newRow("this program through a linked folder") << "link/lumidary";
}

void tst_desktopentry::entryNamingThisProgramIsLeftAlone()
{
    QFETCH(QString, named);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
    QVERIFY(
        QFile::link(dir.filePath(QStringLiteral("real")), dir.filePath(QStringLiteral("link"))));
    const QString folder = dir.filePath(QStringLiteral("real"));
    const QString program = folder + QStringLiteral("/lumidary");
    // One file stands behind both real/lumidary and link/lumidary.
    writeAll(program, "#!/bin/sh\n");
    const QString entry = folder + QStringLiteral("/lumidary.desktop");
    QByteArray bytes;
    if (!named.isEmpty()) {
        const QByteArray path = dir.filePath(named).toUtf8();
        bytes = installedEntry('"' + path + '"', path, folder.toUtf8() + "/lumidary.png");
        writeAll(entry, bytes);
    }
    QVERIFY(!store::refreshDesktopEntry(folder, program));
    // Where there was no entry, the call must not create one.
    QCOMPARE(QFile::exists(entry), !named.isEmpty());
    QCOMPARE(readAll(entry), bytes);
}

void tst_desktopentry::onlyASmallEntryStandingInTheFolderIsRewritten_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a link to another program's entry") << "link";
    QTest::newRow("a link to a folder's entry") << "link to a copy";
    QTest::newRow("a large file") << "large";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a pipe") << "pipe";
}

// An entry of the moved program that lies elsewhere, or is no entry of ours, stays as it is.
void tst_desktopentry::onlyASmallEntryStandingInTheFolderIsRewritten()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Diary")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("applications")));
    const QString folder = dir.filePath(QStringLiteral("Diary"));
    const QString entry = folder + QStringLiteral("/lumidary.desktop");
    const QByteArray moved = installedEntry(
        "\"/gone/Lumidary/lumidary\"", "/gone/Lumidary/lumidary", "/gone/Lumidary/lumidary.png");
    const QString elsewhere = dir.filePath(QStringLiteral("applications/other.desktop"));
    // For "link" the target names another program first and the moved one in a second Exec line.
    // For the other kinds it is the moved program's own entry, which would be rewritten if it
    // stood in the folder as a small file.
    const QByteArray other = kind == QLatin1String("link")
                                 ? QByteArray("[Desktop Entry]\nExec=/usr/lib/firefox/firefox\n"
                                              "Exec=/gone/Lumidary/lumidary\n")
                                 : moved;
    writeAll(elsewhere, other);
    QByteArray inFolder;
    if (kind.startsWith(QLatin1String("link"))) {
        QVERIFY(QFile::link(elsewhere, entry));
    } else if (kind == QLatin1String("large")) {
        // 32768 times two bytes adds 65536 bytes of comment. The entry's keys stay as in the
        // rewritable case, so its size is what sets it apart.
        inFolder = moved + QByteArray("# ").repeated(1 << 15) + '\n';
        writeAll(entry, inFolder);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(folder).mkdir(QStringLiteral("lumidary.desktop")));
    } else {
        // Opening a pipe for reading blocks until a writer comes, and none does. A refresh that
        // opened it that way would hang here instead of returning false.
        QCOMPARE(::mkfifo(QFile::encodeName(entry).constData(), 0600), 0);
    }

    QVERIFY(!store::refreshDesktopEntry(folder, folder + QStringLiteral("/lumidary")));
    QCOMPARE(readAll(elsewhere), other);
    // Only the large file is read back; reading the pipe would block this test as well.
    if (!inFolder.isEmpty())
        QCOMPARE(readAll(entry), inFolder);
    // Replacing a link by renaming a new file over it would leave the target intact but turn the
    // link into a plain file, which the check on the target cannot notice.
    QCOMPARE(QFileInfo(entry).isSymLink(), kind.startsWith(QLatin1String("link")));
}

QTEST_GUILESS_MAIN(tst_desktopentry)
#include "tst_desktopentry.moc"
