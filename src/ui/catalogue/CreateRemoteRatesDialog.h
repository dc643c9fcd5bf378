#pragma once

#include "core/catalogue/CatalogueCopy.h"
#include "core/online/RemoteJob.h"

#include <QDialog>

class QRadioButton;

namespace ruvo {

class CatalogueStore;

// "Расценки на удалённом сервере": fills the empty remote catalogue from one
// of the two local ones, with the prices of the current currency.
class CreateRemoteRatesDialog : public QDialog
{
    Q_OBJECT
public:
    CreateRemoteRatesDialog(CatalogueStore &catalogue, const RemoteServerConfig &server,
                            const QString &userId, const QString &priceColumn,
                            QWidget *parent = nullptr);

    QRadioButton *myPricesButton() const { return m_myPrices; }
    QRadioButton *prices2Button() const { return m_prices2; }
    CatalogueCopy::Catalogue source() const;

    // "OK": asks, then copies; accepted once the server holds the rates, and
    // rejected when the question is declined. A failure is shown and the
    // window stays.
    void copy();

private:
    CatalogueStore &m_catalogue;
    RemoteServerConfig m_server;
    QString m_userId;
    QString m_priceColumn;
    QRadioButton *m_myPrices = nullptr;
    QRadioButton *m_prices2 = nullptr;
};

} // namespace ruvo
