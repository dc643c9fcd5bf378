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
// --delay-ms). Once listening it prints "PORT <n>" on a line of its own.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <cstdio>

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

struct Request
{
    QString path;
    bool post = false;
    QByteArray body;
};

void answer(const Config &c, const Request &request, const QString &fault, QTcpSocket *socket)
{
    const QString name = QFileInfo(request.path).fileName();
    if (request.path.contains(QLatin1String("..")) || fault == QLatin1String("404")) {
        writeAnswer(socket, 404, "Not Found", "not found", 9, 9, false);
        return;
    }
    if (fault == QLatin1String("500")) {
        const QByteArray page = "<html>Internal Server Error</html>";
        writeAnswer(socket, 500, "Internal Server Error", page, page.size(), page.size(), false);
        return;
    }
    QString file = c.root + request.path;
    if (request.post) {
        if (!formAccepted(name, QUrlQuery(QString::fromUtf8(request.body)))) {
            writeAnswer(socket, 400, "Bad Request", "bad request", 11, 11, false);
            return;
        }
        file += QStringLiteral(".answer");
    }
    QFile f(file);
    if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly)) {
        writeAnswer(socket, 404, "Not Found", "not found", 9, 9, false);
        return;
    }
    const QByteArray body = f.readAll();
    const qint64 size = body.size();
    if (fault == QLatin1String("truncate"))
        writeAnswer(socket, 200, "OK", body, size, size / 2, true);
    else if (fault == QLatin1String("wrong-length"))
        writeAnswer(socket, 200, "OK", body, qMax<qint64>(0, size - 7), qMax<qint64>(0, size - 7), false);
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
        const QString name = QFileInfo(r.path).fileName();
        const QString fault = m_config.faults.value(name, m_config.faults.value(QStringLiteral("*")));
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
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port (0: any free one)."),
                                        QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption faultOption(QStringLiteral("fault"), QStringLiteral("NAME=KIND"),
                                         QStringLiteral("fault"));
    const QCommandLineOption delayOption(QStringLiteral("delay-ms"), QStringLiteral("Delay of a slow answer."),
                                         QStringLiteral("ms"), QStringLiteral("5000"));
    parser.addOptions({rootOption, portOption, faultOption, delayOption});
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
    const quint16 port = server.listen(QHostAddress::LocalHost, quint16(parser.value(portOption).toUInt()));
    if (port == 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%s\n", qPrintable(parser.value(portOption)));
        return 1;
    }
    std::printf("PORT %u\n", unsigned(port));
    std::fflush(stdout);
    return app.exec();
}
