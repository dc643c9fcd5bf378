#pragma once

#include "core/estimate/DocumentParams.h"
#include "core/parties/PartyRegistration.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace ruvo {

class DocumentCoefficients;
class CoefficientPanel;
class DocumentParties;

// "Параметры документа": the parties, the name of works, the currency, the
// signature lines, the income and expense block, lifting and purchasing,
// the closing comment and the document's coefficient panel. It holds
// parameters 9 to 39; the main window keeps the rest.
class DocumentParamsDialog : public QDialog
{
    Q_OBJECT
public:
    DocumentParamsDialog(const DocumentParties &registry, DocumentCoefficients &binding,
                         QWidget *parent = nullptr);

    // Shows the values without marking the document modified.
    void setParams(const DocumentParams &params);
    // `base` with the window's fields written into it.
    DocumentParams params(DocumentParams base) const;
    // The signature captions follow the document kind.
    void setKind(DocumentKind kind);
    // The pickers from the people database and the name-of-works list file.
    void reloadLists();

    // OK: registers new names, saves the name-of-works list, closes.
    void acceptParams();
    // A customer picked from the list brings its first object, an object its customer.
    void customerPicked();
    void objectPicked();
    // Leaving the object field puts its text in the stored form.
    void tidyObject();

    CoefficientPanel *coefficientPanel() const { return m_coefficientPanel; }

signals:
    void modified();
    // An amount that enters the totals changed.
    void recalcRequested();
    void customerChanged(const QString &customer);
    void objectChanged(const QString &object);
    void contractorChanged(const QString &contractor);
    void nameWorkChanged(const QString &nameOfWorks);
    void currencyChanged(int index);
    // OK registered new names: the main window refills its pickers.
    void partiesRegistered(const PartyRegistrationResult &result);
    // OK with customer and object set: the main window fetches the next
    // number when its number field is empty.
    void numberWanted();
    void editorRequested();
    void customersWindowRequested();
    void contractorsWindowRequested();
    void coefficientsChanged(bool recalc);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QDoubleSpinBox *amountBox(const char *name, int decimals = 2);
    QLineEdit *textEdit(const char *name);
    QCheckBox *checkBox(const char *name, const QString &text);
    void userChange();
    void amountsChanged();
    void liftingChanged();
    void purchasingChanged();
    void selectText(QComboBox *box, const QString &text);

    const DocumentParties &m_parties;
    DocumentCoefficients &m_binding;
    bool m_loading = false;

    QComboBox *m_customerBox = nullptr;
    QComboBox *m_objectBox = nullptr;
    QComboBox *m_contractorBox = nullptr;
    QComboBox *m_nameOfWorksBox = nullptr;
    QComboBox *m_currencyBox = nullptr;
    QCheckBox *m_checkedByBox = nullptr;
    QLineEdit *m_checkedByEdit = nullptr;
    QCheckBox *m_compiledByBox = nullptr;
    QLineEdit *m_compiledByEdit = nullptr;
    QDoubleSpinBox *m_incomeBox = nullptr;
    QLineEdit *m_incomeCommentEdit = nullptr;
    QDoubleSpinBox *m_wagesBox = nullptr;
    QLineEdit *m_wagesCommentEdit = nullptr;
    QDoubleSpinBox *m_receiptsBox = nullptr;
    QDoubleSpinBox *m_otherCostsBox = nullptr;
    QLineEdit *m_otherCommentEdit = nullptr;
    QDoubleSpinBox *m_deliveryBox = nullptr;
    QDoubleSpinBox *m_balanceBox = nullptr;
    QCheckBox *m_balanceOnBox = nullptr;
    QDoubleSpinBox *m_advanceBox = nullptr;
    QLineEdit *m_advanceCommentEdit = nullptr;
    QDoubleSpinBox *m_liftingBox = nullptr;
    QComboBox *m_liftUnitBox = nullptr;
    QDoubleSpinBox *m_liftQuantityBox = nullptr;
    QDoubleSpinBox *m_liftPriceBox = nullptr;
    QDoubleSpinBox *m_liftFloorsBox = nullptr;
    QDoubleSpinBox *m_purchasingBox = nullptr;
    QCheckBox *m_purchaseAutoBox = nullptr;
    QSpinBox *m_purchasePercentBox = nullptr;
    QLabel *m_receiptsLabel = nullptr;
    QCheckBox *m_generalCommentOnBox = nullptr;
    QCheckBox *m_totalInWordsBox = nullptr;
    QLineEdit *m_generalCommentEdit = nullptr;
    CoefficientPanel *m_coefficientPanel = nullptr;
};

} // namespace ruvo
