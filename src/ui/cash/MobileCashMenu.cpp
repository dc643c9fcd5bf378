/*
 * Runs the two phone cash-book exchanges from a popup menu. Each menu action first goes through
 * start, which refuses while an exchange is running, reads the server inside runShown, checks
 * reachability and asks the user. Only then does it create the one MobileCashExchange held in
 * m_exchange. A progress dialog follows, and the exchange's callbacks feed it progress and then
 * report through closeProgress, a message and end. end deletes the exchange later, clears
 * m_exchange and emits finished, so busy() holds from a successful start until end. Cancelling
 * only forwards to the exchange, and a cancelled outcome shows no message.
 */
#include "ui/cash/MobileCashMenu.h"

#include "core/app/MobileCashLink.h"
#include "core/cash/CashBookModel.h"
#include "core/online/MobileCashExchange.h"
#include "ui/common/Prompts.h"

#include <QCursor>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QProgressDialog>

namespace ruvo {

namespace {

// Message of a download whose merge failed; the merge's own message and details become the
// details.
const QString kDownloadFailed = QStringLiteral("Ошибка при загрузке базы");

// A cancelled outcome shows nothing, a refusal is a warning, and anything else is an error with
// the outcome's details.
void showFailure(QWidget *parent, const Outcome &o)
{
    if (o.isCancelled())
        return;
    if (o.status() == Outcome::Status::Refused)
        Prompts::instance().warn(parent, o.message());
    else
        Prompts::instance().error(parent, o.message(), QString(), o.details());
}

} // namespace

// The menu and network manager are parented to the window and to this object; m_reachable starts
// as internetReachable until setReachability replaces it.
MobileCashMenu::MobileCashMenu(CashBookModel &model, MobileCashLink &link, QWidget *window)
    : QObject(window), m_model(model), m_link(link), m_window(window), m_menu(new QMenu(window)),
      m_network(new QNetworkAccessManager(this)), m_reachable(&internetReachable)
{
    m_menu->setObjectName(QStringLiteral("PopupMenuMobile"));
    QAction *load = m_menu->addAction(QStringLiteral("Загрузить мобильную кассу"), this,
                                      &MobileCashMenu::download);
    load->setObjectName(QStringLiteral("mnuLoadMobile"));
    QAction *save = m_menu->addAction(QStringLiteral("Сохранить кассу для Android"), this,
                                      &MobileCashMenu::upload);
    save->setObjectName(QStringLiteral("mnuSaveAndroid"));
}

MobileCashMenu::~MobileCashMenu()
{
    // Asks a running exchange to stop; nothing else is torn down here.
    cancel();
}

void MobileCashMenu::popup()
{
    m_menu->popup(QCursor::pos());
}

// True only when a new exchange was created. False when one is already running, the server could
// not be read, the server is unreachable or the user declined the question; a false return leaves
// m_exchange as it was, so callers return without a dialog.
bool MobileCashMenu::start(const QString &question)
{
    if (m_exchange)
        return false;
    MobileCashServer server;
    // Reading the link's server goes through runShown; a false result ends the attempt with no
    // further message here.
    if (!runShown(m_window, [&] { server = m_link.server(); }))
        return false;
    // Reachability is asked for the server's resource with an empty path.
    if (!m_reachable(server.resource(QString()))) {
        Prompts::instance().warn(m_window, QStringLiteral("Отсутствует подключение к интернету"));
        return false;
    }
    if (!Prompts::instance().confirm(m_window, question))
        return false;
    m_exchange = m_link.newExchange(*m_network, server, this);
    return true;
}

void MobileCashMenu::showProgress(const QString &text)
{
    // A range of 0 to 0 gives a busy indicator until progress sets a real maximum.
    m_progress = new QProgressDialog(text, QStringLiteral("Отмена"), 0, 0, m_window);
    m_progress->setObjectName(QStringLiteral("MobileCashProgress"));
    m_progress->setWindowModality(Qt::WindowModal);
    // A quick exchange shows no dialog at all.
    m_progress->setMinimumDuration(500);
    // Without these two, reaching the maximum would hide or reset the dialog before the exchange's
    // final callback runs.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    // The Cancel button only asks the exchange to stop; the dialog stays until closeProgress.
    connect(m_progress, &QProgressDialog::canceled, this, &MobileCashMenu::cancel);
}

void MobileCashMenu::progress(qint64 done, qint64 total)
{
    // A total of zero or less keeps the busy indicator. The dialog takes int, so values are
    // clamped: a total of 3,000,000,000 with 2,500,000,000 done clamps both to 2147483647 and
    // shows a full bar.
    if (!m_progress || total <= 0)
        return;
    m_progress->setMaximum(int(qMin<qint64>(total, INT_MAX)));
    m_progress->setValue(int(qMin<qint64>(done, INT_MAX)));
}

void MobileCashMenu::closeProgress()
{
    if (!m_progress)
        return;
    // Disconnecting first means nothing the dialog emits while it is reset, hidden and deleted
    // reaches cancel.
    m_progress->disconnect(this);
    // Stops the timer that would show it later, over the message to come.
    m_progress->reset();
    m_progress->hide();
    m_progress->deleteLater();
    // Cleared at once so progress and a second closeProgress do nothing; the QPointer also becomes
    // null if the window deletes the dialog first.
    m_progress = nullptr;
}

// Called from inside the exchange's own callbacks, so the exchange is deleted later rather than
// now; clearing m_exchange lets start accept the next request.
void MobileCashMenu::end()
{
    closeProgress();
    if (m_exchange) {
        m_exchange->deleteLater();
        m_exchange = nullptr;
    }
    emit finished();
}

void MobileCashMenu::cancel()
{
    if (m_exchange)
        m_exchange->cancel();
}

// Asks the server whether it holds a stored cash book before downloading. A failed check or a
// missing book closes the dialog, shows a message and ends the run.
void MobileCashMenu::download()
{
    if (!start(QStringLiteral("Заменить текущую базу на мобильную кассу?")))
        return;
    showProgress(QStringLiteral("Загрузка мобильной кассы"));
    // A failed Expected converts to false, which is distinct from a successful false meaning the
    // server holds no book.
    m_exchange->checkStored([this](Expected<bool> stored) {
        if (!stored) {
            closeProgress();
            showFailure(m_window, stored.outcome());
            end();
        } else if (!stored.value()) {
            closeProgress();
            Prompts::instance().warn(m_window, QStringLiteral("Отсутствует база кассы на сервере"));
            end();
        } else {
            fetch();
        }
    });
}

// A successful download is merged into the model; a failed merge turns the whole outcome into a
// failure. On failure the mobile book is closed and downloadFailed is emitted, and on success
// merged follows the messages.
void MobileCashMenu::fetch()
{
    m_exchange->download(
        [this](Outcome o) {
            // A cancelled download shows nothing and does not call into the model.
            if (o.isCancelled()) {
                end();
                return;
            }
            Outcome merge = Outcome::ok();
            if (o.succeeded()) {
                merge = m_model.mergeMobile();
                if (!merge.succeeded())
                    o = Outcome::failed(kDownloadFailed,
                                        merge.message() + QStringLiteral(": ") + merge.details());
            }
            closeProgress();
            if (o.succeeded()) {
                Prompts::instance().inform(m_window, QStringLiteral("Касса загружена"));
                // The phone's rows that were left out, by name.
                showOutcome(m_window, merge);
                emit merged();
            } else {
                // Runs for a failed download and for a failed merge alike.
                m_model.closeMobileBook();
                showFailure(m_window, o);
                emit downloadFailed();
            }
            end();
        },
        [this](qint64 done, qint64 total) { progress(done, total); });
}

void MobileCashMenu::upload()
{
    if (!start(QStringLiteral("Заменить мобильную кассу на базу с компьютера?")))
        return;
    showProgress(QStringLiteral("Отправка кассы на сервер"));
    m_exchange->upload(
        [this](Expected<QString> answer) {
            closeProgress();
            // The server's answer text is shown as it came on success.
            if (answer)
                Prompts::instance().inform(m_window, answer.value());
            else
                showFailure(m_window, answer.outcome());
            end();
        },
        [this](qint64 done, qint64 total) { progress(done, total); });
}

} // namespace ruvo
