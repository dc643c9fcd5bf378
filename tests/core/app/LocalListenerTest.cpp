#include "core/app/LocalListener.h"
#include "core/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QThread>

using namespace ruvo;

namespace {

void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

QList<ListenerCommand> send(LocalListener &listener, const QList<QByteArray> &chunks)
{
    QList<ListenerCommand> got;
    auto c = QObject::connect(&listener, &LocalListener::commandReceived,
                              [&](ListenerCommand cmd) { got << cmd; });
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, listener.port());
    EXPECT_TRUE(client.waitForConnected(3000));
    for (const QByteArray &chunk : chunks) {
        client.write(chunk);
        client.waitForBytesWritten(1000);
        spin(60); // the server sees each chunk as a separate read
    }
    client.disconnectFromHost();
    spin(200);
    QObject::disconnect(c);
    return got;
}

TEST(LocalListener, CommandsArriveWholeEvenWhenSplit)
{
    LocalListener listener;
    ASSERT_TRUE(listener.open(0));
    const std::pair<QList<QByteArray>, QList<ListenerCommand>> cases[] = {
        {{"ImportPriceEnd"}, {ListenerCommand::ImportPriceEnd}},
        {{"Import", "MatEnd"}, {ListenerCommand::ImportMatEnd}},
        {{"  BeforeExport\r\n"}, {ListenerCommand::BeforeExport}},
        {{"Contract"}, {ListenerCommand::Contract}},
        {{"contract"}, {}},
        {{"Contract", "Contract"}, {}},
        {{"\xff\xfe garbage \x00"}, {}},
        {{QByteArray(LocalListener::kMaxText + 10, 'A')}, {}},
    };
    for (const auto &[chunks, expected] : cases)
        EXPECT_EQ(send(listener, chunks), expected) << chunks.first().left(20).toStdString();
}

TEST(LocalListener, ListensOnLoopbackOnly)
{
    LocalListener listener;
    ASSERT_TRUE(listener.open(0));
    QHostAddress outside;
    for (const QHostAddress &a : QNetworkInterface::allAddresses()) {
        if (!a.isLoopback() && a.protocol() == QAbstractSocket::IPv4Protocol) {
            outside = a;
            break;
        }
    }
    if (outside.isNull())
        GTEST_SKIP() << "no non-loopback address on this machine";
    QTcpSocket client;
    client.connectToHost(outside, listener.port());
    EXPECT_FALSE(client.waitForConnected(1500));
}

TEST(LocalListener, PortInUseIsReportedNotFatal)
{
    LocalListener first;
    ASSERT_TRUE(first.open(0));
    LocalListener second;
    EXPECT_FALSE(second.open(first.port()));
    EXPECT_FALSE(second.errorText().isEmpty());
    EXPECT_FALSE(second.isListening());
}

} // namespace
