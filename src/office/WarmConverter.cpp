/*
 * Speeds up document conversions by keeping one headless office instance running on a fixed
 * profile, so that a conversion started on that profile is handed to it rather than starting an
 * office of its own. A keeper thread alone starts, reaps and ends the instance; callers only set
 * flags under m_mutex and wake it. convertAll runs one call at a time, first warm on the shared
 * profile, and again cold on a fresh profile when the warm run hangs or fails. An instance that
 * has taken a call is marked consumed and is waited for before the next one. A pid file in the
 * profile lets a later start end an instance left behind.
 */
#include "office/WarmConverter.h"

#include "office/Error.h"
#include "office/FileWrite.h"
#include "office/OfficeProcess.h"
#include "office/ScratchFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(Q_OS_LINUX)
#include <sys/prctl.h>
#endif

namespace ruvo::office {

namespace {

using namespace std::chrono_literals;

// Empty when the process is gone or the file cannot be read.
QByteArray cmdlineOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Processor time the process has used so far, in clock ticks; -1 when it is
// gone or only waits to be reaped.
qint64 cpuTicks(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // The name in brackets may hold blanks; the fields after it do not.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13 || fields.at(0) == "Z")
        return -1;
    // The fields begin at the state, so 11 and 12 are the user and system times.
    return fields.at(11).toLongLong() + fields.at(12).toLongLong();
}

ConversionResult failed(ConversionResult::Status status, const QString &text)
{
    ConversionResult r;
    r.status = status;
    r.errorText = text;
    return r;
}

} // namespace

// The profile path is made absolute so that the pid file and the profile argument name it the same
// way every time.
WarmConverter::WarmConverter(const QString &program, const QString &profileDir)
    : m_program(program), m_instanceProgram(officeProcess::instanceProgram(program)),
      m_profileDir(QFileInfo(profileDir).absoluteFilePath())
{
    endStaleInstance(m_profileDir);
    // The same locale as every cold conversion gets.
    officeProcess::writeProfileLocale(m_profileDir, &m_profileError);
    // Started last, after every member it reads has been set.
    m_keeper = std::thread([this] { keep(); });
}

// keep() ends the instance and removes the pid file before join returns.
WarmConverter::~WarmConverter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_keeper.join();
}

QString WarmConverter::pidFilePath(const QString &profileDir)
{
    return QDir(profileDir).filePath(QStringLiteral("instance.pid"));
}

// Ends an instance that an earlier run left on this profile, as named by the pid file.
void WarmConverter::endStaleInstance(const QString &profileDir)
{
    QFile f(pidFilePath(profileDir));
    if (!f.open(QIODevice::ReadOnly))
        return;
    const qint64 pid = f.readAll().trimmed().toLongLong();
    f.close();
    const QByteArray ours
        = officeProcess::profileArgument(QFileInfo(profileDir).absoluteFilePath()).toUtf8();
    // Arguments end with a zero byte each: the profile must be a whole one.
    if (pid > 1 && cmdlineOf(pid).split('\0').contains(ours)) {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        // Waits up to 200 × 10 ms = 2 s for the process to vanish or become a zombie.
        for (int i = 0; i < 200 && cpuTicks(pid) >= 0; ++i) {
            ::waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG); // ours only when forked by us
            std::this_thread::sleep_for(10ms);
        }
    }
    // The pid file is removed whether or not a process was found.
    QFile::remove(f.fileName());
}

// Only asks; the keeper thread starts the instance on its next pass.
void WarmConverter::prepare()
{
    {
        std::lock_guard lock(m_mutex);
        m_wanted = true;
    }
    m_wake.notify_all();
}

qint64 WarmConverter::instancePid() const
{
    std::lock_guard lock(m_mutex);
    return m_instance;
}

// Ready means the instance's processor time has not changed for 400 ms, sampled every 50 ms: e.g.
// ticks reading 120 throughout 400 ms give true. No instance, or a consumed one, reads as -1 and
// keeps restarting the still timer.
bool WarmConverter::waitUntilReady(int timeoutMs)
{
    prepare();
    QElapsedTimer t;
    t.start();
    qint64 lastTicks = -2;
    QElapsedTimer still;
    while (t.elapsed() < timeoutMs) {
        qint64 pid = 0;
        {
            std::lock_guard lock(m_mutex);
            pid = m_consumed ? 0 : m_instance; // one on its way out does not count
        }
        const qint64 ticks = pid ? cpuTicks(pid) : -1;
        if (ticks < 0 || ticks != lastTicks) {
            lastTicks = ticks;
            still.start();
        } else if (still.elapsed() >= 400) {
            return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// The instance is started and reaped here only: the signal that kills it
// with us is tied to the thread that started it, and this one lives as long
// as the converter.
void WarmConverter::keep()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        reapLocked();
        // Starts an instance only while one is wanted, no conversion runs, none exists, fewer than
        // three were started in vain, and the profile was prepared.
        if (m_wanted && !m_busy && m_instance == 0 && m_quickDeaths < 3 && m_profileError.isEmpty())
            spawnLocked(true);
        // Sleeps up to 50 ms, or until prepare(), convertAll or the destructor wakes it.
        m_wake.wait_for(lock, 50ms);
    }
    killInstanceLocked();
    QFile::remove(pidFilePath(m_profileDir));
}

// Non-blocking: returns while the instance runs, and frees the slot once it has ended or waitpid
// fails.
void WarmConverter::reapLocked()
{
    if (m_instance == 0)
        return;
    int status = 0;
    const pid_t done = ::waitpid(static_cast<pid_t>(m_instance), &status, WNOHANG);
    if (done == 0)
        return;
    m_instance = 0;
    const bool restart
        = done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == officeProcess::restartRequested;
    // An instance that ends without having been handed anything, again and
    // again, is not started any more: the conversions go cold.
    if (!m_consumed && !restart)
        ++m_quickDeaths;
    m_consumed = false;
    QFile::remove(pidFilePath(m_profileDir));
}

void WarmConverter::spawnLocked(bool lowPriority)
{
    // argv is built before fork because the child may only call functions that are safe after
    // fork; the QByteArrays in args keep the strings alive.
    QList<QByteArray> args {QFile::encodeName(m_instanceProgram),
                            officeProcess::profileArgument(m_profileDir).toUtf8(),
                            "--headless",
                            "--invisible",
                            "--nologo",
                            "--norestore",
                            "--nolockcheck",
                            "--nodefault"};
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec from here on.
#if defined(Q_OS_LINUX)
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
        // The child ends if the parent died before prctl took effect; otherwise it takes its own
        // process group, which killInstanceLocked kills whole.
        if (::getppid() != parent)
            ::_exit(127);
        ::setpgid(0, 0);
        if (lowPriority)
            ::setpriority(PRIO_PROCESS, 0, 10);
        // Standard streams go to /dev/null. Other descriptors are closed where close_range exists,
        // so the office inherits none of ours.
        if (devNull >= 0) {
            ::dup2(devNull, 0);
            ::dup2(devNull, 1);
            ::dup2(devNull, 2);
        }
#if defined(SYS_close_range)
        ::syscall(SYS_close_range, 3U, ~0U, 0U);
#endif
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (devNull >= 0)
        ::close(devNull);
    // A failed fork counts as an instance started in vain.
    if (pid < 0) {
        ++m_quickDeaths;
        return;
    }
    m_instance = pid;
    // Written through QSaveFile, so endStaleInstance never reads a half-written pid.
    QSaveFile f(pidFilePath(m_profileDir));
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QByteArray::number(static_cast<qint64>(pid)) + '\n');
        f.commit();
    }
}

// Kills the process group and the process, then waits blocking, so neither a zombie nor the pid
// file remains.
void WarmConverter::killInstanceLocked()
{
    if (m_instance == 0)
        return;
    ::kill(-static_cast<pid_t>(m_instance), SIGKILL);
    ::kill(static_cast<pid_t>(m_instance), SIGKILL);
    ::waitpid(static_cast<pid_t>(m_instance), nullptr, 0);
    m_instance = 0;
    m_consumed = false;
    QFile::remove(pidFilePath(m_profileDir));
}

// The instance that took the last call ends within a moment; a call handed
// to it while it goes would be lost, one made while it still holds the
// profile would not start.
void WarmConverter::waitForConsumedInstance()
{
    std::unique_lock lock(m_mutex);
    // Waits up to 300 × 10 ms = 3 s, dropping the lock between checks so the keeper can run
    // meanwhile.
    for (int i = 0; i < 300 && m_consumed && m_instance != 0; ++i) {
        lock.unlock();
        std::this_thread::sleep_for(10ms);
        lock.lock();
        reapLocked();
    }
    if (m_consumed)
        killInstanceLocked();
}

ConversionResult WarmConverter::convert(const QString &input, const QString &outputDir,
                                        const QString &format, int timeoutMs,
                                        const std::atomic_bool *cancelled)
{
    // The extension is the format up to the first colon, e.g. "pdf:writer_pdf_Export" gives pdf.
    const QString ext = format.section(u':', 0, 0);
    const QString target
        = QDir(outputDir).filePath(QFileInfo(input).completeBaseName() + u'.' + ext);
    return convertAll({{input, target}}, format, timeoutMs, cancelled).front();
}

std::vector<ConversionResult> WarmConverter::convertAll(const std::vector<ConversionJob> &jobs,
                                                        const QString &format, int timeoutMs,
                                                        const std::atomic_bool *cancelled)
{
    if (jobs.empty())
        return {};
    if (m_program.isEmpty())
        return std::vector<ConversionResult>(jobs.size(),
                                             failed(ConversionResult::Status::NotInstalled, {}));
    // One conversion at a time, since the shared profile and instance serve one call.
    std::lock_guard queue(m_queue);
    waitForConsumedInstance();
    {
        std::lock_guard lock(m_mutex);
        m_wanted = true;
        // busy keeps the keeper from starting an instance while the office runs.
        m_busy = true;
    }
    const Attempt first = m_profileError.isEmpty() ? Attempt::Warm : Attempt::Cold;
    std::vector<ConversionResult> results = runJobs(jobs, format, timeoutMs, cancelled, first);
    const bool stuck = std::any_of(results.begin(), results.end(), [](const ConversionResult &r) {
        return r.status == ConversionResult::Status::TimedOut;
    });
    const bool lost = std::any_of(results.begin(), results.end(), [](const ConversionResult &r) {
        return r.status == ConversionResult::Status::Failed;
    });
    if (first == Attempt::Warm && (stuck || lost)) {
        // A hung or crashed instance: it goes, and the call is made once
        // more by an office of its own.
        {
            std::lock_guard lock(m_mutex);
            killInstanceLocked();
        }
        // Every job is run again, including those that succeeded warm; a cancelled run is not
        // retried.
        results = runJobs(jobs, format, timeoutMs, cancelled, Attempt::Cold);
    } else {
        std::lock_guard lock(m_mutex);
        // The instance present took this call and will end, so the next call waits for it.
        if (m_instance != 0)
            m_consumed = true;
        // A clean call clears the count of instances started in vain, which lets the keeper start
        // them again.
        if (!lost && !stuck)
            m_quickDeaths = 0;
    }
    {
        std::lock_guard lock(m_mutex);
        m_busy = false;
    }
    m_wake.notify_all();
    return results;
}

std::vector<ConversionResult> WarmConverter::runJobs(const std::vector<ConversionJob> &jobs,
                                                     const QString &format, int timeoutMs,
                                                     const std::atomic_bool *cancelled,
                                                     Attempt attempt)
{
    std::vector<ConversionResult> results(jobs.size());
    // Sets every result to the same failure and returns them all, for steps that fail for the
    // whole batch.
    const auto all = [&](ConversionResult::Status status, const QString &text) {
        for (ConversionResult &r : results)
            r = failed(status, text);
        return results;
    };
    // The office writes here first: a failed run leaves no half file. Both
    // are found and removed by the next start when this run is killed.
    ScratchFolder work;
    ScratchFolder coldProfile;
    if (!work.isValid() || !coldProfile.isValid())
        return all(ConversionResult::Status::Failed,
                   QStringLiteral("Не удалось создать временную папку."));
    QString profile = m_profileDir;
    // A cold run gets a fresh profile with the same locale, so it does not share the instance's
    // profile.
    if (attempt == Attempt::Cold) {
        QString why;
        if (!officeProcess::writeProfileLocale(coldProfile.path(), &why))
            return all(ConversionResult::Status::Failed,
                       QStringLiteral("Не удалось подготовить преобразование: %1").arg(why));
        profile = coldProfile.path();
    }
    // The office names each output after its input: inputs of one name are
    // given it under their number.
    QStringList inputs;
    QSet<QString> names;
    bool clash = false;
    for (const ConversionJob &job : jobs) {
        const QFileInfo in(job.input);
        // One missing input fails every job.
        if (!in.isFile())
            return all(ConversionResult::Status::Failed,
                       QStringLiteral("Файл «%1» не найден.").arg(in.fileName()));
        clash = clash || names.contains(in.completeBaseName());
        names.insert(in.completeBaseName());
        inputs << in.absoluteFilePath();
    }
    // When any two base names clash, every input is copied under its index, e.g. a/report.docx and
    // b/report.odt become in/0.docx and in/1.odt.
    if (clash) {
        const QString dir = work.filePath(QStringLiteral("in"));
        QDir().mkpath(dir);
        for (int i = 0; i < inputs.size(); ++i) {
            const QString copy
                = QDir(dir).filePath(QString::number(i) + u'.' + QFileInfo(inputs.at(i)).suffix());
            if (!QFile::copy(inputs.at(i), copy))
                return all(ConversionResult::Status::Failed,
                           QStringLiteral("Не удалось создать временную папку."));
            inputs[i] = copy;
        }
    }
    const QString outDir = work.filePath(QStringLiteral("out"));
    QDir().mkpath(outDir);
    QStringList args {officeProcess::profileArgument(profile),
                      QStringLiteral("--headless"),
                      QStringLiteral("--norestore"),
                      QStringLiteral("--nolockcheck"),
                      QStringLiteral("--convert-to"),
                      format,
                      QStringLiteral("--outdir"),
                      outDir};
    args += inputs;
    const officeProcess::Run run = officeProcess::run(m_program, args, timeoutMs, cancelled);
    if (!run.started)
        return all(ConversionResult::Status::Failed,
                   QStringLiteral("Не удалось запустить LibreOffice (%1): %2")
                       .arg(QDir::toNativeSeparators(m_program), run.output));
    if (run.cancelled)
        return all(ConversionResult::Status::Cancelled, QStringLiteral("Преобразование прервано."));
    if (run.timedOut)
        return all(ConversionResult::Status::TimedOut,
                   QStringLiteral("Преобразование не закончилось за %1 с.").arg(timeoutMs / 1000));
    const QString ext = format.section(u':', 0, 0);
    for (size_t i = 0; i < jobs.size(); ++i) {
        // The output is looked for under the name of the input given to the office, which is its
        // copy when names clashed.
        const QString produced
            = QDir(outDir).filePath(QFileInfo(inputs.at(int(i))).completeBaseName() + u'.' + ext);
        ConversionResult &r = results[i];
        const QString wrong = officeProcess::checkProduced(produced, format);
        if (!wrong.isEmpty()) {
            // The office's own message, if any, is added to the text from checkProduced.
            const QString said = officeProcess::officeMessage(run.output);
            r = failed(ConversionResult::Status::Failed,
                       said.isEmpty() ? wrong : wrong + u' ' + said);
            continue;
        }
        // An older output of the same name stays until the new one is whole.
        try {
            copyFileAtomically(produced, jobs[i].target);
        } catch (const Error &e) {
            // A failed copy marks only this job; the rest go on.
            r = failed(ConversionResult::Status::Failed, e.message());
            continue;
        }
        r.status = ConversionResult::Status::Ok;
        r.outputPath = jobs[i].target;
    }
    return results;
}

} // namespace ruvo::office
