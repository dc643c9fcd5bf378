#pragma once

#include "core/parties/CustomerRegistry.h"
#include "ui/parties/PartyFields.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace ruvo {

class PartyRegisters;

// The registry of customers and their objects ("Заказчики и объекты"):
// contact data, address parts, requisites and the legal data line; the
// objects of the selected customer with their notes.
class CustomersWindow : public QDialog
{
    Q_OBJECT
public:
    explicit CustomersWindow(std::unique_ptr<PartyRegisters> registers, QWidget *parent = nullptr);
    ~CustomersWindow() override;

    // Lists the customers again and selects the one of that shown name.
    void reloadAndSelect(const QString &name);
    QString selectedCustomer() const;
    QString selectedObject() const;

    // The window's operations, as its buttons run them.
    void saveCustomer();
    void startNewCustomer();
    void deleteCustomer();
    void addObject();
    void deleteObject();
    void renameObject();
    void composeAddress();
    void composeLegalLine();

signals:
    // Customers or objects changed: the pickers list them again.
    void registryChanged();
    // A tick box changed its setting.
    void settingsChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    void reloadList();
    void loadSelectedCustomer();
    void objectSelected();
    void storeObjectNote();
    void showRecord(const CustomerRecord &record);
    CustomerRecord record() const;
    AddressParts addressParts() const;
    void detailAddressClicked(bool on);
    // Runs a registry change; false with the message shown when it failed.
    bool run(const std::function<void(CustomerRegistry &)> &change);

    std::unique_ptr<PartyRegisters> m_registers;
    QListWidget *m_customers = nullptr;
    QListWidget *m_objects = nullptr;
    QPlainTextEdit *m_objectNote = nullptr;
    QString m_noteObject; // the object the note field was loaded for
    QString m_loadedId; // "EditID"
    QString m_loadedName; // the name the loaded customer had
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_address = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_fax = nullptr;
    QLineEdit *m_email = nullptr;
    QCheckBox *m_detailAddress = nullptr;
    using Part = partyfields::TickedField;
    Part m_region, m_area, m_city, m_street, m_house, m_apartment;
    partyfields::Requisites m_req;
    QLineEdit *m_boss = nullptr;
    QLineEdit *m_chiefAccountant = nullptr;
    QPlainTextEdit *m_legalLine = nullptr;
    QCheckBox *m_addLegalToName = nullptr;
    QPushButton *m_saveButton = nullptr;
};

} // namespace ruvo
