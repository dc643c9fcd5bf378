/*
 * Shows one radio button per catalogue that `CatalogueCopy::targetsOf` gives for the source, and
 * keeps `m_targets` and `m_targetButtons` parallel, so a button's index names its catalogue. "OK"
 * runs `copy`. A local-to-local copy goes through the store's `copyLocal`. When either end is
 * remote, `copyRemote` either uploads the local rows to the server or reads the server's rates and
 * replaces the local catalogue with them. Remote buttons stay off until `setRemote` gives a server
 * host. A failure is shown and leaves the dialog open; a success reports the count and accepts.
 */
#include "ui/catalogue/CopyRatesDialog.h"

#include "core/app/CatalogueStore.h"
#include "core/online/RemoteRates.h"
#include "ui/common/Prompts.h"
#include "ui/online/RemoteWait.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ruvo {

namespace {

// "Скопировано" with what was copied: a copy of nothing must not pass for one.
QString copiedMessage(int rates)
{
    // The count goes into the message, so a copy of zero rates reads as such.
    return QStringLiteral("Скопировано\nРасценок: %1").arg(rates);
}

} // namespace

using CatalogueCopy::Catalogue;

// The order of `m_targets` fixes the order of the buttons, which `target` and `setRemote` rely on
// when they map an index back.
CopyRatesDialog::CopyRatesDialog(Catalogue source, CatalogueStore &catalogue, QWidget *parent)
    : QDialog(parent), m_source(source), m_catalogue(catalogue),
      m_targets(CatalogueCopy::targetsOf(source))
{
    setObjectName(QStringLiteral("TCopyRas"));
    setWindowTitle(QStringLiteral("Копирование расценок"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(CatalogueCopy::copyGroupCaption(source), this);
    auto *groupLayout = new QVBoxLayout(group);
    for (const Catalogue target : std::as_const(m_targets)) {
        auto *button = new QRadioButton(CatalogueCopy::caption(target), group);
        // Each non-local target starts disabled, with a tooltip, until `setRemote` turns it on.
        if (!CatalogueCopy::isLocal(target)) {
            // The remote catalogue comes with the online services.
            button->setEnabled(false);
            button->setToolTip(QStringLiteral("Каталог на сервере не подключён"));
        }
        groupLayout->addWidget(button);
        m_targetButtons << button;
    }
    // Checks the first target by default, so `targetsOf` must give at least one catalogue.
    m_targetButtons.first()->setChecked(true);
    layout->addWidget(group);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("CornerButton1"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, &CopyRatesDialog::copy);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The fixed size is the layout's own hint, widened to at least 360 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
}

// Returns the target of the first checked button, or the first target when no button is checked.
Catalogue CopyRatesDialog::target() const
{
    for (int i = 0; i < m_targetButtons.size(); ++i)
        if (m_targetButtons.at(i)->isChecked())
            return m_targets.at(i);
    return m_targets.first();
}

void CopyRatesDialog::copy()
{
    const Catalogue to = target();
    // Any copy with a remote end goes through `copyRemote`, and only a successful one accepts the
    // dialog.
    if (!CatalogueCopy::isLocal(m_source) || !CatalogueCopy::isLocal(to)) {
        // Without a host the remote buttons are disabled, so this silent return leaves the dialog
        // open and unchanged.
        if (m_server.host.isEmpty())
            return; // no server set: its button is off
        if (copyRemote(to))
            accept();
        return;
    }
    // `copyLocal` returns the number of rates copied; an `Error` is shown with its details, and
    // the dialog is not accepted.
    int copied = 0;
    try {
        copied = m_catalogue.copyLocal(m_source, to);
    } catch (const Error &e) {
        Prompts::instance().error(this, QStringLiteral("Копирование не удалось"), QString(),
                                  e.message() + QLatin1Char('\n') + e.details());
        return;
    }
    Prompts::instance().inform(this, copiedMessage(copied));
    accept();
}

// Stores the server, user and price column for `copyRemote`. It enables non-local buttons only for
// a non-empty host and clears their tooltip then; an empty host disables them again and leaves the
// tooltip as it was.
void CopyRatesDialog::setRemote(const RemoteServerConfig &server, const QString &userId,
                                const QString &priceColumn)
{
    m_server = server;
    m_userId = userId;
    m_priceColumn = priceColumn;
    for (int i = 0; i < m_targets.size(); ++i) {
        if (!CatalogueCopy::isLocal(m_targets.at(i))) {
            m_targetButtons.at(i)->setEnabled(!server.host.isEmpty());
            if (!server.host.isEmpty())
                m_targetButtons.at(i)->setToolTip(QString());
        }
    }
}

bool CopyRatesDialog::copyRemote(Catalogue to)
{
    const QString userId = m_userId;
    // Every path through this handler returns false, so each failure branch can `return
    // failed(...)`. A cancelled outcome is shown to no one, a refusal goes to `showOutcome`, and
    // other failures become an error prompt.
    const auto failed = [this](const Outcome &outcome) {
        if (outcome.isCancelled())
            return false;
        if (outcome.status() == Outcome::Status::Refused)
            showOutcome(this, outcome);
        else
            Prompts::instance().error(this, QStringLiteral("Копирование не удалось"), QString(),
                                      outcome.message() + QLatin1Char('\n') + outcome.details());
        return false;
    };
    // Local source: its rows are read with the chosen price column and uploaded with
    // `replaceRemoteCatalogue`, whose result is the number of rates written.
    if (CatalogueCopy::isLocal(m_source)) {
        QList<CatalogueRow> rows;
        try {
            rows = m_catalogue.rowsForServer(m_source, m_priceColumn);
        } catch (const Error &e) {
            return failed(Outcome::fromError(e));
        }
        // An empty catalogue would leave the server's rates as they are:
        // nothing is copied, and the message says so.
        if (rows.isEmpty()) {
            Prompts::instance().warn(this,
                                     QStringLiteral("Нет расценок для копирования: «%1» пусты")
                                         .arg(CatalogueCopy::caption(m_source)));
            return false;
        }
        const Expected<int> written = replaceRemoteCatalogue(
            this, QStringLiteral("Копирование расценок на сервер…"), m_server, userId, rows);
        if (!written)
            return failed(written.outcome());
        Prompts::instance().inform(this, copiedMessage(*written));
        return true;
    }
    // Remote source: the list is shared with the job that `readAllRemoteRates` builds, and is read
    // here once `runRemoteWork` returns success.
    auto rows = std::make_shared<QList<CatalogueRow>>();
    const Outcome read = runRemoteWork(this, QStringLiteral("Чтение расценок с сервера…"), m_server,
                                       readAllRemoteRates(userId, rows));
    if (!read.succeeded())
        return failed(read);
    // An empty server list leaves the local catalogue as it was and keeps the dialog open.
    if (rows->isEmpty()) {
        Prompts::instance().warn(this, QStringLiteral("Нет расценок на сервере"));
        return false;
    }
    try {
        m_catalogue.replaceLocalByRows(to, m_priceColumn, *rows);
    } catch (const Error &e) {
        return failed(Outcome::fromError(e));
    }
    // The count reported is the number of rows read from the server.
    Prompts::instance().inform(this, copiedMessage(int(rows->size())));
    return true;
}

} // namespace ruvo
