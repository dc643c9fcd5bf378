#pragma once

#include "office/DocumentConverter.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace ruvo::office {

struct ConversionJob
{
    QString input;
    QString target; // the whole output file, written only once it is checked
};

// A headless LibreOffice of our own kept ready, so that a conversion is a
// hand-over to a running office instead of a start from cold.
//
// What LibreOffice does, measured: a `--convert-to` call with the profile of
// a running instance is handed to it and returns with the finished file; the
// instance then ends, as it has no document open. So one instance serves one
// call (of any number of files), and the next one is started in the
// background as soon as the last has gone.
class WarmConverter
{
public:
    // `program` is the office's starter (soffice); `profileDir` a folder of
    // our own, never the user's LibreOffice profile.
    WarmConverter(const QString &program, const QString &profileDir);
    ~WarmConverter(); // ends the instance
    WarmConverter(const WarmConverter &) = delete;
    WarmConverter &operator=(const WarmConverter &) = delete;

    // Has an instance started now, at low priority, ahead of a conversion.
    void prepare();

    // One conversion at a time; a second caller waits for the first.
    ConversionResult convert(const QString &input, const QString &outputDir, const QString &format,
                             int timeoutMs = 120000, const std::atomic_bool *cancelled = nullptr);
    // Several files in one office run, each to its own target.
    std::vector<ConversionResult> convertAll(const std::vector<ConversionJob> &jobs,
                                             const QString &format, int timeoutMs = 120000,
                                             const std::atomic_bool *cancelled = nullptr);

    // The running instance's process, 0 when there is none.
    qint64 instancePid() const;
    // Waits until an instance runs and has stopped working on its start.
    bool waitUntilReady(int timeoutMs);

    QString profileDir() const { return m_profileDir; }
    static QString pidFilePath(const QString &profileDir);
    // Kills an instance of this profile that a run killed on the way left
    // behind (its process is named in the pid file). Another process that
    // got the same number is left alone.
    static void endStaleInstance(const QString &profileDir);

private:
    enum class Attempt { Warm, Cold };
    std::vector<ConversionResult> runJobs(const std::vector<ConversionJob> &jobs,
                                          const QString &format, int timeoutMs,
                                          const std::atomic_bool *cancelled, Attempt attempt);
    void keep();
    void reapLocked();
    void spawnLocked(bool lowPriority);
    void killInstanceLocked();
    void waitForConsumedInstance();

    const QString m_program;
    const QString m_instanceProgram;
    const QString m_profileDir;
    QString m_profileError;

    std::mutex m_queue; // held for a whole conversion
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    qint64 m_instance = 0;
    bool m_wanted = false;
    bool m_busy = false;
    bool m_consumed = false; // the instance took a call and is on its way out
    bool m_stopping = false;
    int m_quickDeaths = 0;
    std::thread m_keeper;
};

} // namespace ruvo::office
