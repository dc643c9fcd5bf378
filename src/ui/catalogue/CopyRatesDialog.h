#pragma once

#include "core/catalogue/CatalogueCopy.h"
#include "core/online/RemoteJob.h"

#include <QDialog>
#include <QList>

class QRadioButton;

namespace ruvo {

class CatalogueStore;

// "Копирование расценок": copies the shown catalogue, with its resources,
// into one of the two others.
class CopyRatesDialog : public QDialog
{
    Q_OBJECT
public:
    CopyRatesDialog(CatalogueCopy::Catalogue source, CatalogueStore &catalogue,
                    QWidget *parent = nullptr);

    CatalogueCopy::Catalogue source() const { return m_source; }
    // The catalogue whose button is checked.
    CatalogueCopy::Catalogue target() const;
    const QList<QRadioButton *> &targetButtons() const { return m_targetButtons; }

    // The remote catalogue's server and user: its button works only then.
    // `priceColumn` is the local price column the copy reads or writes.
    void setRemote(const RemoteServerConfig &server, const QString &userId,
                   const QString &priceColumn);

    // "OK": copies; the window closes accepted once the copy is made, and
    // stays open after a failure, which changes nothing.
    void copy();

private:
    CatalogueCopy::Catalogue m_source;
    CatalogueStore &m_catalogue;
    QList<CatalogueCopy::Catalogue> m_targets;
    QList<QRadioButton *> m_targetButtons;
    RemoteServerConfig m_server;
    QString m_userId;
    QString m_priceColumn;

    bool copyRemote(CatalogueCopy::Catalogue to);
};

} // namespace ruvo
