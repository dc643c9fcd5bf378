#pragma once

#include "core/online/OnlineServer.h"
#include "office/Outcome.h"

#include <QDate>
#include <QObject>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace ruvo {

// A new information text: its date and the text saved as "info.txt".
struct InfoText
{
    QDate date;
    QString text;
};

// The information texts of the maker's server.
class InfoService : public QObject
{
    Q_OBJECT

public:
    InfoService(QNetworkAccessManager &network, OnlineServer server, QObject *parent = nullptr);

    // The date in an answer of "read_info.php": only its dots and digits count,
    // so "Дата: 01.02.2025" reads as 1 February 2025.
    static std::optional<QDate> dateFromAnswer(const QString &answer);

    // Asks for the date of the latest text; when it differs from "LastInfo",
    // fetches "info.txt". Only a fetch that succeeded writes "info.txt" and
    // then "LastInfo" in the settings store at iniPath (opened only for the
    // read and the write). No new text (or an unreadable date) gives nullopt.
    void check(const QString &iniPath, std::function<void(Expected<std::optional<InfoText>>)> done);

private:
    QNetworkAccessManager &m_network;
    OnlineServer m_server;
};

} // namespace ruvo
