#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

namespace ruvo::office {

// The pieces both ways of converting share: the profile LibreOffice runs
// with, one run of the office as a child that ends with us, and the check of
// what it wrote.
namespace officeProcess {

// The documents are Russian: numbers and dates in them read "118 239,00" and
// "07.07.2019" on every machine, whatever its own locale is. The profile
// says so.
bool writeProfileLocale(const QString &profileDir, QString *error);

// The argument that points LibreOffice at a profile folder.
QString profileArgument(const QString &profileDir);

// LibreOffice asks for one restart when it has just made a new profile.
constexpr int restartRequested = 81;

// The office's own process beside its starter: the starter is a script and a
// launcher that leave it behind when they are killed, the office itself dies
// with us. The starter itself when there is no such process.
QString instanceProgram(const QString &program);

// What the office's output tells a user, in Russian; empty when it tells
// nothing known. The output itself ("failed to launch javaldx" and the like)
// is for the log, not for the user.
QString officeMessage(const QString &output);

struct Run
{
    bool started = false;
    bool timedOut = false;
    bool cancelled = false;
    int exitCode = -1;
    QString output; // standard output and error together
};

// Runs the program in a process group of its own that dies with the calling
// thread, and on timeout or cancel kills the whole group: the office's
// starter leaves its real process behind otherwise.
Run run(const QString &program, const QStringList &args, int timeoutMs,
        const std::atomic_bool *cancelled);

// Empty when `produced` is a whole file of the format, else why not.
QString checkProduced(const QString &produced, const QString &format);

} // namespace officeProcess

} // namespace ruvo::office
