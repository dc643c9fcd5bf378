#pragma once

#include "core/catalogue/CatalogueCopy.h"

#include <QDialog>
#include <QList>

class QLabel;
class QRadioButton;

namespace ruvo {

class DecimalSpinBox;
class CatalogueStore;

// "Пересчёт расценок": prices of a local catalogue from one currency column
// into another, times a factor.
class RecalculateRatesDialog : public QDialog
{
    Q_OBJECT
public:
    // `koef` is the current catalogue row's coefficient: the factor when it
    // is a number above 0, else 1.
    RecalculateRatesDialog(CatalogueCopy::Catalogue catalogue, CatalogueStore &store,
                           const QString &koef, QWidget *parent = nullptr);

    // Indexes of the checked currencies (rub, dol, grn, br, tenge).
    int sourceCurrency() const;
    int destinationCurrency() const;
    double factor() const;

    const QList<QRadioButton *> &sourceButtons() const { return m_sourceButtons; }
    const QList<QRadioButton *> &destinationButtons() const { return m_destinationButtons; }
    DecimalSpinBox *factorField() const { return m_factorEdit; }
    // How many prices the last recalculation wrote.
    int written() const { return m_written; }

    // "OK": asks, then recalculates. The window closes accepted when prices
    // were written, rejected when there was nothing to write, and stays open
    // after a failure, which changes nothing.
    void recalculate();

private:
    CatalogueCopy::Catalogue m_catalogue;
    CatalogueStore &m_store;
    QList<QRadioButton *> m_sourceButtons;
    QList<QRadioButton *> m_destinationButtons;
    DecimalSpinBox *m_factorEdit = nullptr;
    int m_written = 0;
};

} // namespace ruvo
