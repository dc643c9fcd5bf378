#pragma once

#include "core/cash/CashBookModel.h"

#include <QDate>
#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace ruvo {

class MobileCashLink;
struct CompanionJobRow;

// What the main window tells the cash book each time it is opened.
struct CashBookContext
{
    QString customer; // the document's customer picker, as typed
    QDate date; // the document date
    QString contractor;
    QString workName;
    QString saveFolder; // the customer's document folder
    bool companion = false; // the export route "Руво-М"
};

// "Касса": the entries of one customer and object, their filters, totals and
// receipts. It shows a CashBookModel and forwards the user's actions to it.
class CashBookWindow : public QDialog
{
    Q_OBJECT

public:
    enum EntryColumn {
        KeyColumn,
        DateColumn,
        FirstAmountColumn,
        NoteColumn = FirstAmountColumn + kCashAmountCount,
        CustomerColumn,
        ObjectColumn,
        IdColumn,
        EntryColumnCount
    };
    enum ReceiptColumn {
        ReceiptKeyColumn,
        ReceiptDateColumn,
        ReceiptNameColumn,
        ReceiptUnitColumn,
        ReceiptQuantityColumn,
        ReceiptPriceColumn,
        ReceiptSumColumn,
        ReceiptIdColumn,
        ReceiptColumnCount
    };

    CashBookWindow(std::unique_ptr<CashBookModel> model, std::unique_ptr<MobileCashLink> mobile,
                   QWidget *parent = nullptr);
    ~CashBookWindow() override;

    // Before each showing; reloads only while no customer is chosen.
    void prepare(const CashBookContext &context);

    // ReadSQL: selectors and customers, then the document's customer.
    void reload();
    void chooseCustomer(const QString &customer);
    void chooseObject(const QString &object);
    void setCategory(CashCategory category);
    // "Фильтровать по периоду" of the period group and of the month group.
    void filterByPeriod(const QDate &from, const QDate &to);
    void filterByMonth(int month, int year);
    void clearFilters();

    void addEntry();
    void deleteEntry();
    void addPurchase();
    void putDateIntoRow();
    void attachReceipts();
    void removeReceipts();
    void addReceiptLine();
    void deleteReceiptLine();

    void clearBook();
    void saveCopy();
    void openBook();
    void makeReport();
    // "Ключ резервных копий": the key the copies are encrypted with, to keep
    // with them for a reinstall.
    void showBackupKey();

    // False while the cash book file cannot be read: only another book can
    // be opened then.
    bool bookAvailable() const { return m_model->available(); }
    CashBookModel &model() { return *m_model; }

    // Opens a finished report; the desktop's viewer unless replaced.
    void setReportOpener(std::function<void(const QString &)> opener)
    {
        m_openReport = std::move(opener);
    }
    // Hands the report to the companion application (the export route
    // "Руво-М"); without one that route is not offered.
    void setCompanionHandover(std::function<void(QWidget *, const CompanionJobRow &)> handover)
    {
        m_handOver = std::move(handover);
    }

    // What the grids show, for the window's users and tests.
    const QList<CashEntry> &shownEntries() const { return m_model->entries(); }
    CashTotals shownTotals() const { return m_model->totals(); }
    double overallBalance() const { return m_model->balance(); }
    QTableWidget *entriesGrid() const { return m_grid; }
    QTableWidget *totalsGrid() const { return m_totals; }
    QTableWidget *receiptsGrid() const { return m_receipts; }
    // The report data of what is shown.
    CashReportData reportData() const;

signals:
    // "Проданный материал".
    void salesRequested();
    // Customers or objects arrived from the phone: the pickers refill.
    void partiesChanged();

private:
    void buildUi();
    QWidget *buildToolBar();
    QLayout *buildPartyLists();
    QLayout *buildHead();
    QWidget *buildCategoryFilter();
    QWidget *buildPeriodFilter();
    QWidget *buildMonthFilter();
    QWidget *buildEntriesPage();
    QLayout *buildPurchaseAndButtons(QWidget *page);
    QWidget *buildReceiptsPage();
    void setBookAvailable(bool on);
    void runQuery();
    void fillGrid();
    void calc();
    void showCalc();
    void showBalance();
    void entryEdited(int row, int column);
    void receiptEdited(int row, int column);
    void rowSelected();
    void readReceipts();
    void showLines();
    void showReceipts(bool on);
    void setCaption();
    CashFilter currentFilter() const;
    const CashEntry *selectedEntry() const;
    void writeRow(int row);
    void writeLine(int row);
    void startAfterOpening();

    std::unique_ptr<CashBookModel> m_model;
    std::unique_ptr<MobileCashLink> m_mobile;
    CashBookContext m_context;
    bool m_filling = false;
    enum class Period { None, Range, Month } m_period = Period::None;
    CashCategory m_category = CashCategory::All;

    QListWidget *m_customers = nullptr;
    QListWidget *m_objects = nullptr;
    QLabel *m_customerLabel = nullptr;
    QLabel *m_objectLabel = nullptr;
    QDateEdit *m_workDate = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QComboBox *m_monthBox = nullptr;
    QComboBox *m_yearBox = nullptr;
    QList<QRadioButton *> m_categoryButtons;
    QTableWidget *m_grid = nullptr;
    QTableWidget *m_totals = nullptr;
    QTableWidget *m_receipts = nullptr;
    QTabWidget *m_tabs = nullptr;
    QDoubleSpinBox *m_purchasePercent = nullptr;
    QLineEdit *m_purchaseAmount = nullptr;
    QLabel *m_balanceLabel = nullptr;
    QLabel *m_salesLabel = nullptr;
    QLabel *m_receiptsTotal = nullptr;
    QComboBox *m_currency = nullptr;
    QCheckBox *m_withReceipts = nullptr;
    QPushButton *m_attachButton = nullptr;
    QPushButton *m_removeReceiptsButton = nullptr;
    QPushButton *m_clearButton = nullptr;
    QList<QWidget *> m_lockedWithReceipts;
    QWidget *m_body = nullptr;
    QList<QAction *> m_bookActions;
    std::function<void(const QString &)> m_openReport;
    std::function<void(QWidget *, const CompanionJobRow &)> m_handOver;
};

} // namespace ruvo
