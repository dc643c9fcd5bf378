// A small web server for the online tests: serves a folder on 127.0.0.1 and
// answers the scripts of the maker's server from files beside them.
//
//   ruvo_test_http_server --root DIR [--port N] [--fault NAME=KIND]... [--delay-ms N]
//
// GET PATH serves DIR/PATH. POST PATH answers DIR/PATH.answer after checking
// the form fields the real script needs. A fault applies to the resource
// whose file name is NAME ("*" for all): 404, 500, truncate (the full length
// announced, half the body sent, the connection closed), wrong-length (a
// length announced that is not the body's), slow (the answer after
// --delay-ms), and hostile ones: huge (1 GB of "x" announced and sent as
// fast as it is read), huge-unannounced (the same without a length, ended
// by closing), drip (a length of 1000 and one byte a second), html (a login
// page with status 200 in place of the resource). Once listening it prints "PORT <n>" on a line of
// its own, and with --tls-cert/--tls-key also "TLS_PORT <n>" for the same folder over TLS.
//
// The exchange scripts work in any folder D: POST D/exists_cashbase.php
// (key=K) answers "ok" when D/K/cashbase.db exists, else "no";
// POST D/post_cashbase.php (multipart: key=K, file) stores the file as
// D/K/<its name>; POST D/delete_file.php (key=K) deletes D/K.

#include <QAbstractHttpServer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHttpServerRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

struct Config
{
    QString root;
    QHash<QString, QString> faults;
    int delayMs = 5000;
};

// The form fields each script insists on, as the maker's scripts do.
bool formAccepted(const QString &name, const QUrlQuery &form)
{
    if (name == QLatin1String("version_info.php")) {
        const QString edition = form.queryItemValue(QStringLiteral("info"));
        return edition == QLatin1String("64") || edition == QLatin1String("32");
    }
    if (name == QLatin1String("read_info.php"))
        return form.queryItemValue(QStringLiteral("info")) == QLatin1String("ok");
    return true;
}

// The answer is written by hand so that a fault can break it on purpose.
void writeAnswer(QTcpSocket *socket, int status, const QByteArray &reason, const QByteArray &body,
                 qint64 announced, qint64 sent, bool close)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    head += "Content-Type: application/octet-stream\r\n";
    head += "Content-Length: " + QByteArray::number(announced) + "\r\n";
    if (close)
        head += "Connection: close\r\n";
    head += "\r\n";
    socket->write(head + body.left(sent));
    socket->flush();
    if (close)
        socket->disconnectFromHost();
}

// Writes `total` bytes of "x" (or until the client goes), never more than
// a megabyte ahead of what the socket has sent.
void stream(QTcpSocket *socket, qint64 total)
{
    auto left = std::make_shared<qint64>(total);
    const QByteArray chunk(64 * 1024, 'x');
    auto more = [socket, left, chunk] {
        while (*left > 0 && socket->bytesToWrite() < 1024 * 1024) {
            const qint64 n = std::min<qint64>(*left, chunk.size());
            socket->write(chunk.constData(), n);
            *left -= n;
        }
        if (*left == 0)
            socket->disconnectFromHost();
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
    more();
}

// One byte a second of a body announced as 1000 bytes.
void drip(QTcpSocket *socket)
{
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 1000\r\n\r\n");
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent] {
        socket->write("7");
        if (++*sent == 1000)
            timer->stop();
    });
    timer->start(1000);
}

struct Request
{
    QString path;
    bool post = false;
    QByteArray body;
    QByteArray contentType;
};

struct FormPart
{
    QByteArray name;
    QByteArray fileName; // empty: a text field
    QByteArray content;
};

QByteArray dispositionParameter(const QByteArray &headers, const QByteArray &parameter)
{
    const QByteArray key = parameter + "=\"";
    const qsizetype at = headers.indexOf(key);
    if (at < 0)
        return {};
    const qsizetype from = at + key.size();
    const qsizetype to = headers.indexOf('"', from);
    return to < 0 ? QByteArray() : headers.mid(from, to - from);
}

QList<FormPart> multipartParts(const Request &r)
{
    QList<FormPart> parts;
    const qsizetype b = r.contentType.indexOf("boundary=");
    if (b < 0)
        return parts;
    const QByteArray delimiter = "--" + r.contentType.mid(b + 9).trimmed();
    qsizetype at = r.body.indexOf(delimiter);
    while (at >= 0) {
        const qsizetype start = at + delimiter.size();
        if (r.body.mid(start, 2) == "--")
            break;
        const qsizetype next = r.body.indexOf("\r\n" + delimiter, start);
        if (next < 0)
            break;
        const QByteArray part = r.body.mid(start + 2, next - start - 2);
        const qsizetype split = part.indexOf("\r\n\r\n");
        if (split >= 0) {
            const QByteArray headers = part.left(split);
            parts.append({dispositionParameter(headers, "name"),
                          dispositionParameter(headers, "filename"), part.mid(split + 4)});
        }
        at = next + 2;
    }
    return parts;
}

// A key names a place below the script's folder; it never leaves it.
std::optional<QString> keyedPath(const Config &c, const Request &r, const QByteArray &key)
{
    const QString k = QString::fromUtf8(key);
    if (k.isEmpty() || k.contains(QLatin1String("..")) || k.startsWith(QLatin1Char('/')))
        return std::nullopt;
    return c.root + QFileInfo(r.path).path() + QLatin1Char('/') + k;
}

// The answer of an exchange script, or nothing for any other resource.
std::optional<QByteArray> scriptAnswer(const Config &c, const Request &r, const QString &name)
{
    if (name == QLatin1String("exists_cashbase.php") || name == QLatin1String("delete_file.php")) {
        const QUrlQuery form(QString::fromUtf8(r.body));
        const auto place = keyedPath(
            c, r, form.queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded).toUtf8());
        if (!place)
            return QByteArray("bad key");
        if (name == QLatin1String("exists_cashbase.php"))
            return QByteArray(QFileInfo::exists(*place + QStringLiteral("/cashbase.db")) ? "ok"
                                                                                         : "no");
        return QByteArray(QFile::remove(*place) ? "ok" : "no file");
    }
    if (name == QLatin1String("post_cashbase.php")) {
        QByteArray key;
        const FormPart *file = nullptr;
        const QList<FormPart> parts = multipartParts(r);
        for (const FormPart &p : parts) {
            if (p.name == "key" && p.fileName.isEmpty())
                key = p.content;
            else if (p.name == "file" && !p.fileName.isEmpty())
                file = &p;
        }
        const auto place = keyedPath(c, r, key);
        if (!place || !file)
            return QByteArray("Файл не получен");
        const QString fileName = QFileInfo(QString::fromUtf8(file->fileName)).fileName();
        QDir().mkpath(*place);
        QFile out(*place + QLatin1Char('/') + fileName);
        if (fileName.isEmpty() || !out.open(QIODevice::WriteOnly)
            || out.write(file->content) != file->content.size())
            return QByteArray("Файл не записан");
        return QStringLiteral("База загружена на сервер").toUtf8();
    }
    return std::nullopt;
}

void answer(const Config &c, const Request &request, const QString &fault, QTcpSocket *socket)
{
    const QString name = QFileInfo(request.path).fileName();
    if (request.path.contains(QLatin1String("..")) || fault == QLatin1String("404")) {
        writeAnswer(socket, 404, "Not Found", "not found", 9, 9, false);
        return;
    }
    if (fault == QLatin1String("huge") || fault == QLatin1String("huge-unannounced")) {
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
        const qint64 size = qint64(1) << 30;
        if (fault == QLatin1String("huge"))
            head += "Content-Length: " + QByteArray::number(size) + "\r\n";
        else
            head += "Connection: close\r\n";
        socket->write(head + "\r\n");
        stream(socket, size);
        return;
    }
    if (fault == QLatin1String("drip")) {
        drip(socket);
        return;
    }
    if (fault == QLatin1String("html")) {
        const QByteArray page = "<!DOCTYPE html>\n<html><head><title>Вход в сеть</title></head>"
                                "<body><p>Book a session to go online</p><form>Пароль: "
                                "<input></form></body></html>\n";
        writeAnswer(socket, 200, "OK", page, page.size(), page.size(), false);
        return;
    }
    if (fault == QLatin1String("500")) {
        const QByteArray page = "<html>Internal Server Error</html>";
        writeAnswer(socket, 500, "Internal Server Error", page, page.size(), page.size(), false);
        return;
    }
    QString file = c.root + request.path;
    std::optional<QByteArray> scripted;
    if (request.post) {
        if (!formAccepted(name, QUrlQuery(QString::fromUtf8(request.body)))) {
            writeAnswer(socket, 400, "Bad Request", "bad request", 11, 11, false);
            return;
        }
        scripted = scriptAnswer(c, request, name);
        file += QStringLiteral(".answer");
    }
    QFile f(file);
    if (!scripted && (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly))) {
        writeAnswer(socket, 404, "Not Found", "not found", 9, 9, false);
        return;
    }
    const QByteArray body = scripted ? *scripted : f.readAll();
    const qint64 size = body.size();
    if (fault == QLatin1String("truncate"))
        writeAnswer(socket, 200, "OK", body, size, size / 2, true);
    else if (fault == QLatin1String("wrong-length"))
        writeAnswer(socket, 200, "OK", body, qMax<qint64>(0, size - 7), qMax<qint64>(0, size - 7),
                    false);
    else
        writeAnswer(socket, 200, "OK", body, size, size, false);
}

class FolderServer : public QAbstractHttpServer
{
public:
    explicit FolderServer(Config config) : m_config(std::move(config)) { }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        Request r;
        r.path = QDir::cleanPath(request.url().path());
        r.post = request.method() == QHttpServerRequest::Method::Post;
        r.body = request.body();
        r.contentType = request.value("Content-Type");
        const QString name = QFileInfo(r.path).fileName();
        const QString fault
            = m_config.faults.value(name, m_config.faults.value(QStringLiteral("*")));
        if (fault != QLatin1String("slow")) {
            answer(m_config, r, fault, socket);
            return true;
        }
        QPointer<QTcpSocket> held(socket);
        QTimer::singleShot(m_config.delayMs, this, [this, r, held] {
            if (held)
                answer(m_config, r, QString(), held);
        });
        return true;
    }

    void missingHandler(const QHttpServerRequest &, QTcpSocket *socket) override
    {
        writeAnswer(socket, 404, "Not Found", "not found", 9, 9, false);
    }

private:
    Config m_config;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption rootOption(QStringLiteral("root"), QStringLiteral("Folder to serve."),
                                        QStringLiteral("dir"));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port (0: any free one)."),
                                        QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption faultOption(QStringLiteral("fault"), QStringLiteral("NAME=KIND"),
                                         QStringLiteral("fault"));
    const QCommandLineOption delayOption(QStringLiteral("delay-ms"),
                                         QStringLiteral("Delay of a slow answer."),
                                         QStringLiteral("ms"), QStringLiteral("5000"));
    const QCommandLineOption certOption(QStringLiteral("tls-cert"),
                                        QStringLiteral("PEM certificate of the TLS port."),
                                        QStringLiteral("file"));
    const QCommandLineOption keyOption(QStringLiteral("tls-key"),
                                       QStringLiteral("PEM key of the TLS port."),
                                       QStringLiteral("file"));
    parser.addOptions({rootOption, portOption, faultOption, delayOption, certOption, keyOption});
    parser.process(app);

    Config config;
    config.root = QDir(parser.value(rootOption)).absolutePath();
    config.delayMs = parser.value(delayOption).toInt();
    for (const QString &f : parser.values(faultOption)) {
        const qsizetype eq = f.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            std::fprintf(stderr, "bad --fault %s\n", qPrintable(f));
            return 2;
        }
        config.faults.insert(f.left(eq), f.mid(eq + 1));
    }
    if (!parser.isSet(rootOption) || !QFileInfo(config.root).isDir()) {
        std::fprintf(stderr, "--root must name a folder\n");
        return 2;
    }

    FolderServer server(config);
    const quint16 port
        = server.listen(QHostAddress::LocalHost, quint16(parser.value(portOption).toUInt()));
    if (port == 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%s\n",
                     qPrintable(parser.value(portOption)));
        return 1;
    }
    std::printf("PORT %u\n", unsigned(port));
    std::unique_ptr<FolderServer> tlsServer;
    if (parser.isSet(certOption)) {
        QFile cert(parser.value(certOption));
        QFile key(parser.value(keyOption));
        if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read --tls-cert or --tls-key\n");
            return 2;
        }
        tlsServer = std::make_unique<FolderServer>(config);
        tlsServer->sslSetup(QSslCertificate(&cert, QSsl::Pem), QSslKey(&key, QSsl::Rsa, QSsl::Pem));
        const quint16 tlsPort = tlsServer->listen(QHostAddress::LocalHost, 0);
        if (tlsPort == 0) {
            std::fprintf(stderr, "cannot listen with TLS on 127.0.0.1\n");
            return 1;
        }
        std::printf("TLS_PORT %u\n", unsigned(tlsPort));
    }
    std::fflush(stdout);
    return app.exec();
}
