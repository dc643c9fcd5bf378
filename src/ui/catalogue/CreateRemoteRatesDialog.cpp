/*
 * Lets the user pick "My prices" (checked by default) or "prices №2" as the local source, then
 * fills the remote catalogue with it. The server, user and price column are fixed at construction.
 * `copy` confirms first and rejects the dialog when the user declines. It then reads the rows
 * through `runShown`, warns and stays open on an empty catalogue, and uploads with
 * `replaceRemoteCatalogue`. A failed upload goes to `showOutcome` and leaves the dialog open; a
 * successful one accepts it.
 */
#include "ui/catalogue/CreateRemoteRatesDialog.h"

#include "core/app/CatalogueStore.h"
#include "core/online/RemoteCatalogue.h"
#include "ui/common/Prompts.h"
#include "ui/online/RemoteWait.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ruvo {

using CatalogueCopy::Catalogue;

CreateRemoteRatesDialog::CreateRemoteRatesDialog(CatalogueStore &catalogue,
                                                 const RemoteServerConfig &server,
                                                 const QString &userId, const QString &priceColumn,
                                                 QWidget *parent)
    : QDialog(parent), m_catalogue(catalogue), m_server(server), m_userId(userId),
      m_priceColumn(priceColumn)
{
    setObjectName(QStringLiteral("TCreateRasRuvo"));
    setWindowTitle(QStringLiteral("Расценки на удалённом сервере"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Выбор расценок для копирования"), this);
    auto *groupLayout = new QVBoxLayout(group);
    m_myPrices
        = new QRadioButton(QStringLiteral("Копировать Мои расценки из базы программы"), group);
    m_myPrices->setObjectName(QStringLiteral("RadioButton1"));
    m_prices2 = new QRadioButton(QStringLiteral("Копировать расценки №2 из базы программы"), group);
    m_prices2->setObjectName(QStringLiteral("RadioButton2"));
    m_myPrices->setChecked(true);
    groupLayout->addWidget(m_myPrices);
    groupLayout->addWidget(m_prices2);
    layout->addWidget(group);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("CornerButton1"));
    ok->setDefault(true);
    QPushButton *cancel
        = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CornerButton2"));
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, &CreateRemoteRatesDialog::copy);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Uses the layout's own size hint, widened to at least 380 pixels, and fixes the dialog at
    // that size.
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));
}

Catalogue CreateRemoteRatesDialog::source() const
{
    // Any state but "prices №2" checked counts as "My prices".
    return m_prices2->isChecked() ? Catalogue::Prices2 : Catalogue::MyPrices;
}

void CreateRemoteRatesDialog::copy()
{
    const Catalogue from = source();
    if (!Prompts::instance().confirm(
            this, QStringLiteral("Копировать ") + CatalogueCopy::caption(from))) {
        reject();
        return;
    }
    QList<CatalogueRow> rows;
    // When `runShown` reports failure, the dialog stays open and nothing is sent to the server.
    if (!runShown(this, [&] { rows = m_catalogue.rowsForServer(from, m_priceColumn); }))
        return;
    // An empty source would leave the server's rates as they are, so the dialog warns and stays
    // open instead.
    if (rows.isEmpty()) {
        Prompts::instance().warn(this,
                                 QStringLiteral("Нет расценок для копирования: «%1» пусты")
                                     .arg(CatalogueCopy::caption(from)));
        return;
    }
    const Expected<int> written = replaceRemoteCatalogue(
        this, QStringLiteral("Копирование расценок на сервер…"), m_server, m_userId, rows);
    // Every failed outcome goes to `showOutcome`, and the dialog is not closed.
    if (!written) {
        showOutcome(this, written.outcome());
        return;
    }
    accept();
}

} // namespace ruvo
