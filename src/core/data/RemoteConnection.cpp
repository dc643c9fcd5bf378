/*
 * Opens MySQL connections through Qt's QMYSQL driver after first greeting the server over a socket
 * of its own. The Greeter reads the handshake packet within the connect budget. When the server
 * offers TLS, the Greeter asks for it and checks the certificate against the system authorities
 * plus an optional trusted file. Only then does open() pass the credentials to the driver,
 * pointing it at the same authorities through a cached temporary PEM file. Once connected, the
 * session itself is asked whether it is encrypted. Each RemoteConnection owns one uniquely named
 * Qt connection, registered on first open and removed in its destructor.
 */
#include "core/data/RemoteConnection.h"

#include "office/Error.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryFile>
#include <QUuid>
#include <QtEndian>
#include <memory>

namespace ruvo {

namespace {

// MySQL client capability flags announced in the TLS request, and the character set number sent
// with them.
constexpr quint32 kClientLongPassword = 0x1;
constexpr quint32 kClientProtocol41 = 0x200;
constexpr quint32 kClientSsl = 0x800;
constexpr quint32 kClientSecureConnection = 0x8000;
constexpr quint32 kClientPluginAuth = 0x80000;
constexpr int kUtf8mb4GeneralCi = 45;

// The system's default authorities, plus every certificate in trustedFile when one is named; both
// the greeting check and the driver's file use this set.
QList<QSslCertificate> authorities(const QString &trustedFile)
{
    QList<QSslCertificate> all = QSslConfiguration::defaultConfiguration().caCertificates();
    if (!trustedFile.isEmpty())
        all += QSslCertificate::fromPath(trustedFile);
    return all;
}

// The client library takes its authorities from a file: the same set the
// greeting was checked with, written once per process and trusted file.
QString authorityFile(const QString &trustedFile)
{
    // Guarded by a mutex because connections may open on several threads. The shared pointers keep
    // each temporary file, and so its name, alive for the whole process, so later opens with the
    // same trusted file reuse it.
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<QTemporaryFile>> files;
    const QMutexLocker lock(&mutex);
    if (const auto it = files.constFind(trustedFile); it != files.constEnd())
        return (*it)->fileName();
    auto file = std::make_shared<QTemporaryFile>();
    if (!file->open())
        throw Error(ErrorCode::Storage,
                    QStringLiteral("Не удалось записать временный файл сертификатов"),
                    file->errorString());
    for (const QSslCertificate &c : authorities(trustedFile))
        file->write(c.toPem());
    if (!file->flush())
        throw Error(ErrorCode::Storage,
                    QStringLiteral("Не удалось записать временный файл сертификатов"),
                    file->errorString());
    files.insert(trustedFile, file);
    return file->fileName();
}

struct Greeting
{
    bool tlsOffered = false;
};

class Greeter
{
public:
    // The deadline starts here, so connecting, reading the greeting and the TLS handshake all
    // share one budget.
    explicit Greeter(const RemoteServerConfig &config)
        : m_config(config), m_deadline(config.connectBudgetMs)
    { }

    Greeting run()
    {
        m_socket.connectToHost(m_config.host, quint16(m_config.port));
        if (!m_socket.waitForConnected(remaining()))
            unreachable();
        // A packet starts with a 3-byte little-endian length and a sequence byte: the bytes 4A 00
        // 00 00 announce 74 payload bytes.
        const QByteArray header = take(4);
        const int length
            = int(quint8(header[0])) | int(quint8(header[1])) << 8 | int(quint8(header[2])) << 16;
        const QByteArray payload = take(length);
        if (payload.isEmpty())
            refuse(QStringLiteral("пустое приветствие"));
        // An error packet: the marker byte and the 2-byte error code are skipped, which leaves the
        // server's text.
        if (quint8(payload[0]) == 0xff)
            refuse(QString::fromUtf8(payload.mid(3)));
        if (payload[0] != 10)
            refuse(QStringLiteral("неизвестный протокол %1").arg(int(quint8(payload[0]))));
        // version\0, thread id (4), scramble (8), filler (1), capabilities (2)
        const int at = payload.indexOf('\0', 1) + 1 + 4 + 8 + 1;
        // Without a terminator indexOf gives -1, so at is 13 and this test catches it. A
        // six-character version ending at index 7 gives at 21, which needs a payload of at least
        // 23 bytes.
        if (at <= 14 || payload.size() < at + 2)
            refuse(QStringLiteral("приветствие обрезано"));
        const quint16 capabilities = qFromLittleEndian<quint16>(payload.constData() + at);
        Greeting g;
        g.tlsOffered = capabilities & kClientSsl;
        if (g.tlsOffered)
            checkCertificate();
        return g;
    }

private:
    // Every wait gets at least 1 ms, so a spent deadline still yields a short wait that fails, not
    // a 0 or -1 timeout.
    int remaining() const { return int(std::max<qint64>(1, m_deadline.remainingTime())); }

    // A failure after the deadline is reported as a timeout; any other failure is reported with
    // the socket's own error text.
    [[noreturn]] void unreachable()
    {
        if (m_deadline.hasExpired())
            late();
        throw Error(ErrorCode::Storage,
                    QStringLiteral("Нет соединения с сервером %1 (%2)")
                        .arg(m_config.host, m_socket.errorString()));
    }
    [[noreturn]] void late()
    {
        throw Error(ErrorCode::Storage,
                    QStringLiteral("Нет соединения с сервером %1: он не ответил за %2 с")
                        .arg(m_config.host)
                        .arg((m_config.connectBudgetMs + 999) / 1000));
    }
    [[noreturn]] void refuse(const QString &why)
    {
        throw Error(ErrorCode::Storage,
                    QStringLiteral("Нет соединения с сервером %1 (%2)").arg(m_config.host, why));
    }

    // Waits round by round until size bytes are buffered; a dropped socket or the deadline ends
    // the wait through unreachable().
    QByteArray take(int size)
    {
        while (m_socket.bytesAvailable() < size) {
            if (m_deadline.hasExpired() || !m_socket.waitForReadyRead(remaining()))
                unreachable();
        }
        return m_socket.read(size);
    }

    // Asks for TLS as the driver will, and checks the certificate the way
    // an HTTPS server's is checked, before any password goes out.
    void checkCertificate()
    {
        // The 32-byte TLS request holds the length 32, sequence 1, the capabilities, a 16 MiB
        // maximum packet size, the character set and zero filler; the TLS handshake then follows
        // on the same socket.
        QByteArray request(4 + 32, '\0');
        request[0] = 32;
        request[3] = 1; // sequence number
        qToLittleEndian<quint32>(kClientLongPassword | kClientProtocol41 | kClientSsl
                                     | kClientSecureConnection | kClientPluginAuth,
                                 request.data() + 4);
        qToLittleEndian<quint32>(16 * 1024 * 1024, request.data() + 8);
        request[12] = char(kUtf8mb4GeneralCi);
        m_socket.write(request);
        // Verifies the chain and the host name as HTTPS does; this socket never carries the
        // password.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(authorities(m_config.trustedCertificate));
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        m_socket.setSslConfiguration(tls);
        m_socket.setPeerVerifyName(m_config.host);
        m_socket.startClientEncryption();
        if (m_socket.waitForEncrypted(remaining()))
            return;
        QStringList errors;
        for (const QSslError &e : m_socket.sslHandshakeErrors())
            errors << e.errorString();
        // No handshake errors together with a spent deadline means the server was slow, not that
        // its certificate was wrong.
        if (errors.isEmpty() && m_deadline.hasExpired())
            late();
        throw Error(
            ErrorCode::Storage,
            QStringLiteral("Сертификат сервера %1 не прошёл проверку, соединение не установлено")
                .arg(m_config.host),
            errors.isEmpty() ? m_socket.errorString() : errors.join(QStringLiteral("; ")));
    }

    const RemoteServerConfig &m_config;
    QDeadlineTimer m_deadline;
    QSslSocket m_socket;
};

} // namespace

// The brackets of an IPv6 literal are dropped first, so "[::1]" and "LOCALHOST" both count as
// loopback. Other names are not resolved, so they never count.
bool isLoopbackHost(const QString &host)
{
    QString h = host.trimmed();
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    if (h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(h);
    return !address.isNull() && address.isLoopback();
}

// Loopback hosts are exempt, so a local server may be reached in plain text even when TLS is
// required.
bool remoteTlsRequired(const RemoteServerConfig &config)
{
    return config.requireTls && !isLoopbackHost(config.host);
}

// The UUID suffix keeps the Qt connection name unique, so two objects with the same name never
// share one registration.
RemoteConnection::RemoteConnection(const QString &name)
    : m_name(name),
      m_connectionName(name + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128))
{ }

RemoteConnection::~RemoteConnection()
{
    close();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

// Closing first makes the next open() use the new settings.
void RemoteConnection::setConfig(const RemoteServerConfig &config)
{
    close();
    m_config = config;
}

// The order matters: the stop flag is checked before any network work, and the greeting and
// certificate check happen before the driver ever sees the password. The TLS policy is also
// applied before the driver connects.
void RemoteConnection::open()
{
    if (isOpen())
        return;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QMYSQL")))
        throw Error(ErrorCode::Storage,
                    QStringLiteral("%1: драйвер MySQL не установлен").arg(m_name));
    checkNotStopped();
    const Greeting greeting = Greeter(m_config).run();
    // When TLS is not required, a plain server is accepted and usesTls() stays false.
    if (!greeting.tlsOffered && remoteTlsRequired(m_config))
        throw Error(
            ErrorCode::Storage,
            QStringLiteral("Сервер %1 не предлагает защищённое соединение (TLS), а без него "
                           "подключаться к нему запрещено настройками")
                .arg(m_config.host));
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
        ? QSqlDatabase::database(m_connectionName, false)
        : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_connectionName);
    db.setHostName(m_config.host);
    db.setPort(m_config.port);
    db.setDatabaseName(m_config.database);
    db.setUserName(m_config.user);
    db.setPassword(m_config.password);
    // A server that is down or gone quiet answers within seconds, never holds the caller.
    QString options
        = QStringLiteral(
              "MYSQL_OPT_CONNECT_TIMEOUT=5;MYSQL_OPT_READ_TIMEOUT=%1;MYSQL_OPT_WRITE_TIMEOUT=%1")
              .arg(m_config.ioTimeoutSeconds);
    // With authorities given, the library checks the server's chain itself.
    if (greeting.tlsOffered)
        options += QStringLiteral(";SSL_CA=") + authorityFile(m_config.trustedCertificate);
    // With ioTimeoutSeconds 30 the options read
    // MYSQL_OPT_CONNECT_TIMEOUT=5;MYSQL_OPT_READ_TIMEOUT=30;MYSQL_OPT_WRITE_TIMEOUT=30, plus
    // SSL_CA when TLS was offered.
    db.setConnectOptions(options);
    if (!db.open())
        throw Error(ErrorCode::Storage,
                    QStringLiteral("Нет соединения с сервером %1 (%2)")
                        .arg(m_config.host, db.lastError().text()));
    // Encryption is read from the session: a non-empty Ssl_cipher value means TLS, and a failed
    // status query leaves m_tls false.
    m_tls = false;
    QSqlQuery status(db);
    if (status.exec(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'")) && status.next())
        m_tls = !status.value(1).toString().isEmpty();
    // The certificate check covered only the greeting socket, so a driver link that stays plain
    // after TLS was offered is closed and refused.
    if (greeting.tlsOffered && !m_tls) {
        db.close();
        throw Error(ErrorCode::Storage,
                    QStringLiteral("Нет соединения с сервером %1 (соединение не зашифровано)")
                        .arg(m_config.host));
    }
}

void RemoteConnection::checkNotStopped() const
{
    if (stopRequested())
        throw Error(ErrorCode::Storage,
                    QStringLiteral("Работа с сервером %1 прервана").arg(m_config.host));
}

// The Qt registration stays in place for a later open; only the destructor removes it.
void RemoteConnection::close()
{
    m_tls = false;
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
}

bool RemoteConnection::isOpen() const
{
    return QSqlDatabase::contains(m_connectionName)
        && QSqlDatabase::database(m_connectionName, false).isOpen();
}

} // namespace ruvo
