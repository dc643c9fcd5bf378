#pragma once

#include "core/estimate/MaterialLine.h"
#include "core/stock/Warehouse.h"

#include <QDialog>
#include <functional>
#include <memory>

class QDateEdit;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace ruvo {

class StockRegisters;
class GridSearchDialog;

// "Склад материалов": the estimate's materials on the left, received into
// the stock on the right by a double click; the stock's edits, limits,
// import and export. All reading and writing goes through Warehouse.
class WarehouseWindow : public QDialog
{
    Q_OBJECT

public:
    enum EstimateColumn { EstName, EstUnit, EstQuantity, EstPrice, EstSum, EstColumnCount };
    enum StockGridColumn {
        NameColumn,
        UnitColumn,
        QuantityColumn,
        PriceColumn,
        SumColumn,
        LimitColumn,
        IdColumn,
        DateColumn,
        StockColumnCount
    };

    explicit WarehouseWindow(std::unique_ptr<StockRegisters> stock, QWidget *parent = nullptr);
    ~WarehouseWindow() override;

    // Before each showing: the document's customer picker text (a new
    // line's `client`) and the estimate's materials; reads the stock.
    void prepare(const QString &customer);

    void reloadStock();
    void reloadEstimate();
    // A double click on a material of the estimate.
    void receive(int estimateRow);
    void deleteSelected();
    void clearStock();
    void importStock();
    void exportStock();

    QTableWidget *estimateGrid() const { return m_estimateGrid; }
    QTableWidget *stockGrid() const { return m_stockGrid; }
    QLineEdit *totalField() const { return m_total; }
    QDateEdit *receiptDate() const { return m_receiptDate; }
    QLabel *statusLine() const { return m_status; }
    const QList<StockLine> &shownStock() const { return m_lines; }

    // Opens an exported workbook; the desktop's viewer unless replaced.
    void setFileOpener(std::function<void(const QString &)> opener)
    {
        m_openFile = std::move(opener);
    }

signals:
    // "Проданный материал".
    void salesRequested();

private:
    void buildUi();
    void fillStock();
    void showTotal();
    void paintLimit(int row);
    void stockEdited(int row, int column);
    void openSearch(QTableWidget *grid, GridSearchDialog *&search, const QString &name);

    std::unique_ptr<StockRegisters> m_stock;
    QString m_customer;
    QList<EstimateMaterial> m_materials;
    QList<StockLine> m_lines;
    bool m_filling = false;

    QTableWidget *m_estimateGrid = nullptr;
    QTableWidget *m_stockGrid = nullptr;
    QLineEdit *m_total = nullptr;
    QDateEdit *m_receiptDate = nullptr;
    QLabel *m_status = nullptr;
    GridSearchDialog *m_estimateSearch = nullptr;
    GridSearchDialog *m_stockSearch = nullptr;
    std::function<void(const QString &)> m_openFile;
};

} // namespace ruvo
