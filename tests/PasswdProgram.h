#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// What the password program printed and how it ended.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The password program with input on a pipe, as a script runs it. LUMIDARY_PASSWD names it.
inline Run runPasswd(const QStringList &arguments,
                     const QByteArray &input,
                     const QString &program = QStringLiteral(LUMIDARY_PASSWD))
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(),
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}
