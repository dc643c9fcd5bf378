#include "core/app/InstanceChannel.h"

#include "core/common/WorkPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace ruvo {

namespace {

// What one start may hand over: a few paths, never a flood.
constexpr qsizetype kMaxMessage = 64 * 1024;
const QByteArray kReceived = QByteArrayLiteral("ok\n");

} // namespace

InstanceChannel::InstanceChannel(const WorkPaths &paths, QObject *parent)
    : QObject(parent), m_name(serverName(paths))
{ }

InstanceChannel::~InstanceChannel() = default;

QString InstanceChannel::serverName(const WorkPaths &paths)
{
    QString folder = QFileInfo(paths.root()).canonicalFilePath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(QDir(paths.root()).absolutePath());
    const QByteArray hash
        = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(20);
    return QStringLiteral("ruvo-smeta-") + QString::fromLatin1(hash);
}

bool InstanceChannel::listen()
{
    if (m_server && m_server->isListening())
        return true;
    m_server = new QLocalServer(this);
    // Only this user's programs may hand files over.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(m_name);
    if (!m_server->listen(m_name)) {
        m_error = m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::accept);
    return true;
}

void InstanceChannel::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() > kMaxMessage) {
                socket->abort();
                return;
            }
            // A message ends with an empty line.
            if (!buffer->endsWith("\n\n") && *buffer != "\n")
                return;
            QStringList files;
            for (const QByteArray &line : buffer->split('\n')) {
                if (!line.isEmpty())
                    files << QString::fromUtf8(line);
            }
            buffer->clear();
            socket->write(kReceived);
            socket->flush();
            // Handed on once this handler has returned: opening a file asks
            // questions in event loops of their own, in which the sender's
            // hang-up deletes this socket.
            QMetaObject::invokeMethod(
                this, [this, files] { emit filesReceived(files); }, Qt::QueuedConnection);
        });
    }
}

bool InstanceChannel::sendToRunning(const WorkPaths &paths, const QStringList &files, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    const auto left = [&] {
        return std::max(1, timeoutMs - int(clock.elapsed()));
    };
    QLocalSocket socket;
    socket.connectToServer(serverName(paths));
    if (!socket.waitForConnected(left()))
        return false;
    QByteArray message;
    for (const QString &f : files) {
        // A path with a line break cannot be handed over whole.
        if (f.contains(QLatin1Char('\n')))
            return false;
        message += f.toUtf8() + '\n';
    }
    message += '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(left()))
        return false;
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (!socket.waitForReadyRead(left()))
            return false;
        answer += socket.readAll();
    }
    socket.disconnectFromServer();
    return answer == kReceived;
}

} // namespace ruvo
