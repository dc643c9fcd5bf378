#pragma once

#include "core/parties/ContractorRegistry.h"
#include "ui/parties/PartyFields.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace ruvo {

class PartyRegisters;

// The contractors with their requisites ("Данные подрядчика"), one at a
// time. The shown contractor is saved when the user steps to another one
// and when the window closes, never merely because another window (a
// message box) took the focus.
class ContractorsWindow : public QDialog
{
    Q_OBJECT
public:
    explicit ContractorsWindow(std::unique_ptr<PartyRegisters> registers,
                               QWidget *parent = nullptr);
    ~ContractorsWindow() override;

    // Shows the contractor of that short name, else the first one.
    void showContractor(const QString &shortName);
    int shownId() const { return m_id; }

    void stepPrevious();
    void stepNext();
    void addContractor();
    void deleteContractor();
    void deleteAll();
    void composeLegalLine();
    // "Выписать счёт": saves the shown contractor and asks for the invoice
    // with it as the seller.
    void writeInvoice();
    // Saves the shown contractor when it has a short name; false when that failed.
    bool saveShown();

signals:
    // Contractors changed: the pickers list them again.
    void registryChanged();
    void settingsChanged();
    // The invoice is wanted with this seller: the full name, else the short one.
    void invoiceRequested(const QString &seller);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void buildWindow();
    void showId(int id);
    void updateSteps();
    ContractorRecord record() const;
    void step(bool forward);
    bool run(const std::function<void(ContractorRegistry &)> &change);

    std::unique_ptr<PartyRegisters> m_registers;
    int m_id = 0; // 0: nothing shown (no contractors yet)
    bool m_changed = false;
    QSpinBox *m_idBox = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    QLineEdit *m_shortName = nullptr;
    QLineEdit *m_longName = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_fax = nullptr;
    QPlainTextEdit *m_address = nullptr;
    partyfields::Requisites m_req;
    QLineEdit *m_boss = nullptr;
    QLineEdit *m_chiefAccountant = nullptr;
    QPlainTextEdit *m_legalLine = nullptr;
    QCheckBox *m_addLegalToName = nullptr;
};

} // namespace ruvo
