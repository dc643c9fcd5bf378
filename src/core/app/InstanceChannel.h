#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace ruvo {

class WorkPaths;

// The running program of a working folder takes the files a second start
// on the same folder was given (a double click in the file manager), instead
// of that start being refused. A local socket named after the folder; only
// the holder of the folder's instance lock listens on it.
class InstanceChannel : public QObject
{
    Q_OBJECT
public:
    explicit InstanceChannel(const WorkPaths &paths, QObject *parent = nullptr);
    ~InstanceChannel() override;

    // The socket's name: the same folder gives the same name, however written.
    static QString serverName(const WorkPaths &paths);

    // Starts listening; a socket left by a program that died is replaced
    // (the caller holds the instance lock). False with errorText() on failure.
    bool listen();
    QString errorText() const { return m_error; }

    // Hands `files` (absolute paths; none only brings the window up) to the
    // program running on the folder. True once it confirmed receipt.
    static bool sendToRunning(const WorkPaths &paths, const QStringList &files,
                              int timeoutMs = 5000);

signals:
    // Files handed over by another start; empty: show the window.
    void filesReceived(const QStringList &files);

private:
    void accept();

    QString m_name;
    QString m_error;
    QLocalServer *m_server = nullptr;
};

} // namespace ruvo
