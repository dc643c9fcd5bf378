#pragma once

#include "core/estimate/DocumentParams.h"
#include "core/parties/PartyRegistration.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace ruvo {

class DocumentCoefficients;
class CoefficientPanel;
class Databases;

// "Параметры документа": the parties, the name of works, the currency, the
// signature lines, the income and expense block, lifting and purchasing,
// the closing comment and the document's coefficient panel. It holds
// parameters 9 to 39; the main window keeps the rest.
class DocumentParamsDialog : public QDialog
{
    Q_OBJECT
public:
    DocumentParamsDialog(Databases &module, DocumentCoefficients &binding, QWidget *parent = nullptr);

    // Shows the values without marking the document modified.
    void setParams(const DocumentParams &params);
    // `base` with the window's fields written into it.
    DocumentParams params(DocumentParams base) const;
    // The signature captions follow the document kind.
    void setKind(DocumentKind kind);
    // The pickers from the people database and the name-of-works list file.
    void reloadLists();

    // OK: registers new names, saves the name-of-works list, closes.
    void btnOKClick();
    void ComboBoxZakazClosePopup();
    void ComboBoxObjectClosePopup();
    void ComboBoxObjectExit();

    CoefficientPanel *koefFrame() const { return m_koef; }
    std::function<void(const QString &)> warn;
    std::function<void(const QString &)> inform;
    std::function<void(const QString &)> showError;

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

    Databases &m_module;
    DocumentCoefficients &m_binding;
    bool m_loading = false;

    QComboBox *ComboBoxZakaz = nullptr;
    QComboBox *ComboBoxObject = nullptr;
    QComboBox *ComboBoxPodryad = nullptr;
    QComboBox *ComboBoxNameWork = nullptr;
    QComboBox *EditValuta = nullptr;
    QCheckBox *CheckBoxProveril = nullptr;
    QLineEdit *EditProveril = nullptr;
    QCheckBox *CheckBoxSostavil = nullptr;
    QLineEdit *EditSostavil = nullptr;
    QDoubleSpinBox *EditPrihod = nullptr;
    QLineEdit *EditKomPrihod = nullptr;
    QDoubleSpinBox *EditZarplata = nullptr;
    QLineEdit *EditKomZarplata = nullptr;
    QDoubleSpinBox *EditCheki = nullptr;
    QDoubleSpinBox *EditProchii = nullptr;
    QLineEdit *EditKomPro = nullptr;
    QDoubleSpinBox *EditDostavka = nullptr;
    QDoubleSpinBox *EditOstatok = nullptr;
    QCheckBox *CheckBoxOstatok = nullptr;
    QDoubleSpinBox *EditAvans = nullptr;
    QLineEdit *EditKomAva = nullptr;
    QDoubleSpinBox *EditPodem = nullptr;
    QComboBox *ComboBoxTonn = nullptr;
    QDoubleSpinBox *EditPodTonn = nullptr;
    QDoubleSpinBox *EditPodCena = nullptr;
    QDoubleSpinBox *EditPodEtazh = nullptr;
    QDoubleSpinBox *EditZakupka = nullptr;
    QCheckBox *CheckBoxCheckBoxZakupkaAuto = nullptr;
    QSpinBox *SpinEditZakupka = nullptr;
    QLabel *LabelCheki = nullptr;
    QCheckBox *CheckBoxKomVse = nullptr;
    QLineEdit *EditKomVse = nullptr;
    CoefficientPanel *m_koef = nullptr;
};

} // namespace ruvo
