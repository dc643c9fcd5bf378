#pragma once

#include "core/stock/MaterialSales.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QTableWidget;

namespace ruvo {

class StockRegisters;
class GridSearchDialog;

// "Доход с продаж материалов": the warehouse's issues as sales, filtered by
// customer and period, with their total. Reads, deletes and clears the issue
// table of the cash database through MaterialSales; the stock never changes.
class MaterialSalesWindow : public QDialog
{
    Q_OBJECT

public:
    enum Column {
        NameColumn,
        UnitColumn,
        QuantityColumn,
        PriceColumn,
        SumColumn,
        DateColumn,
        CustomerColumn,
        IdColumn,
        ColumnCount
    };

    explicit MaterialSalesWindow(std::unique_ptr<StockRegisters> stock, QWidget *parent = nullptr);
    ~MaterialSalesWindow() override;

    // Before each showing: the main window's customers; lists every sale.
    void prepare(const QStringList &customers);

    void showSales(const SalesFilter &filter);
    // The picker's list closed: the sales of the customer typed or picked.
    void filterByCustomer();
    // "Фильтровать по периоду".
    void filterByPeriod();
    // "Очистить все фильтры".
    void clearFilters();
    void deleteSelected();
    void clearSales();

    double total() const { return m_total; }
    const QList<MaterialSale> &shownSales() const { return m_sales; }
    QTableWidget *grid() const { return m_grid; }
    QComboBox *customerBox() const { return m_customer; }
    QDateEdit *fromDate() const { return m_from; }
    QDateEdit *toDate() const { return m_to; }
    QLineEdit *totalField() const { return m_totalField; }

private:
    void buildUi();
    void fill();
    void showTotal();
    void openSearch();

    std::unique_ptr<StockRegisters> m_stock;
    QList<MaterialSale> m_sales;
    double m_total = 0;

    QTableWidget *m_grid = nullptr;
    QComboBox *m_customer = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QLineEdit *m_totalField = nullptr;
    GridSearchDialog *m_search = nullptr;
};

} // namespace ruvo
