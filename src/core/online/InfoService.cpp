/*
 * Checks the server for a new information text through two chained requests. It first asks
 * read_info.php for a date and compares it with LastInfo in the ini file. Only when the two differ
 * does it fetch info.txt, save it locally and then record the new date. Every step reports through
 * the one done callback, and any failure ends the chain with its outcome. Both requests use this
 * object as their context, so no callback runs after it is destroyed.
 */
#include "core/online/InfoService.h"

#include "core/online/HttpFetch.h"
#include "core/online/UpdateService.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"

namespace ruvo {

namespace {

QDate shortDate(const QString &text)
{
    // The format is strict: "1.2.2025" is invalid, while "01.02.2025" is read.
    return QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy"));
}

} // namespace

InfoService::InfoService(QNetworkAccessManager &network, OnlineServer server, QObject *parent)
    : QObject(parent), m_network(network), m_server(std::move(server))
{ }

std::optional<QDate> InfoService::dateFromAnswer(const QString &answer)
{
    // Any other digits in the answer join the kept text and make the date invalid.
    QString kept;
    for (const QChar c : answer)
        if (c == QLatin1Char('.') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            kept += c;
    const QDate date = shortDate(kept);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

void InfoService::check(const QString &iniPath,
                        std::function<void(Expected<std::optional<InfoText>>)> done)
{
    HttpRequest request = m_server.request(QStringLiteral("read_info.php"), QByteArray("info=ok"));
    request.maxBytes = 64 * 1024; // a date
    startHttp(m_network, request, this, [this, iniPath, done](Expected<QByteArray> answer) {
        if (!answer) {
            done(answer.outcome());
            return;
        }
        const std::optional<QDate> date = dateFromAnswer(QString::fromUtf8(*answer));
        QDate last;
        try {
            // The ini file is opened only inside this block, so it is closed again before the
            // second request starts.
            IniFile ini(iniPath);
            last = shortDate(settings::lastInfoDate.read(ini));
        } catch (const Error &e) {
            done(Outcome::fromError(e));
            return;
        }
        // An unreadable stored date leaves last invalid, so any valid server date then leads to a
        // fetch.
        if (!date || *date == last) {
            done(std::optional<InfoText>());
            return;
        }
        const HttpRequest text = m_server.request(QStringLiteral("info.txt"));
        startHttp(
            m_network, text, this, [this, iniPath, done, d = *date](Expected<QByteArray> body) {
                if (!body) {
                    done(body.outcome());
                    return;
                }
                // The file is saved before LastInfo is written, so a failed save keeps the old
                // date and the next check tries again.
                const Outcome saved
                    = saveWhole(m_server.localFile(QStringLiteral("info.txt")), *body);
                if (saved.isFailed()) {
                    done(saved);
                    return;
                }
                try {
                    IniFile ini(iniPath);
                    settings::lastInfoDate.write(ini, d.toString(QStringLiteral("dd.MM.yyyy")));
                } catch (const Error &e) {
                    done(Outcome::fromError(e));
                    return;
                }
                done(std::optional<InfoText>(InfoText {d, QString::fromUtf8(*body)}));
            });
    });
}

} // namespace ruvo
