#pragma once

#include <QObject>

class QWidget;

namespace ruvo {

class ContractorsWindow;
class CustomersWindow;
class MaterialSalesWindow;
class StorageAdapter;
class WarehouseWindow;

// The register windows of the main window: customers and objects,
// contractors, the material stock and its sales. Each is made on first use
// and kept with its state; none without storage.
class RegisterLauncher : public QObject
{
    Q_OBJECT
public:
    RegisterLauncher(QWidget *window, StorageAdapter &storage);

    CustomersWindow *customers();
    ContractorsWindow *contractors();
    WarehouseWindow *warehouse();
    MaterialSalesWindow *sales();

    // Shown modal at the customer or contractor the document names.
    void openCustomers(const QString &current);
    void openContractors(const QString &current);

signals:
    // The registry changed: the pickers list it again.
    void registryChanged();
    // The legal-data and folder settings of the registers changed.
    void partySettingsChanged();
    // "Выписать счёт" from the contractors' window.
    void invoiceRequested(const QString &seller);
    // "Доход с продаж материалов" from the warehouse.
    void salesRequested();

private:
    QWidget *m_window;
    StorageAdapter &m_storage;
    CustomersWindow *m_customers = nullptr;
    ContractorsWindow *m_contractors = nullptr;
    WarehouseWindow *m_warehouse = nullptr;
    MaterialSalesWindow *m_sales = nullptr;
};

} // namespace ruvo
