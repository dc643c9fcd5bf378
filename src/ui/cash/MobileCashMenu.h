#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>

class QMenu;
class QNetworkAccessManager;
class QProgressDialog;
class QWidget;

namespace ruvo {

class CashBookModel;
class MobileCashLink;
class MobileCashExchange;

// "Мобильная касса" of the cash book: download and merge the phone's cash
// book, or upload the desktop's. Every request runs through the event loop:
// the window stays responsive, and a transfer shows its progress and can be
// cancelled.
class MobileCashMenu : public QObject
{
    Q_OBJECT

public:
    MobileCashMenu(CashBookModel &model, MobileCashLink &link, QWidget *window);
    ~MobileCashMenu() override;

    // The menu at the mouse position.
    void popup();
    QMenu *menu() const { return m_menu; }

    // "Загрузить мобильную кассу".
    void download();
    // "Сохранить кассу для Android".
    void upload();
    // Stops the transfer in progress.
    void cancel();
    bool busy() const { return m_exchange != nullptr; }

    // Whether the server is reachable; the system's reachability unless
    // replaced (tests).
    void setReachability(std::function<bool(const QUrl &)> reachable)
    {
        m_reachable = std::move(reachable);
    }

signals:
    // The phone's data are in the cash book and the parties: the cash book
    // reloads, the customer and object pickers refill.
    void merged();
    // The download failed after the databases were touched: filters cleared.
    void downloadFailed();
    // Any exchange ended, whatever its outcome.
    void finished();

private:
    bool start(const QString &question);
    void showProgress(const QString &text);
    void progress(qint64 done, qint64 total);
    void closeProgress();
    void end();
    void fetch();

    CashBookModel &m_model;
    MobileCashLink &m_link;
    QWidget *m_window;
    QMenu *m_menu = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    MobileCashExchange *m_exchange = nullptr;
    QPointer<QProgressDialog> m_progress;
    std::function<bool(const QUrl &)> m_reachable;
};

} // namespace ruvo
