#pragma once

#include "core/output/Invoice.h"

#include <QDate>
#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace ruvo::ui {
class BackgroundTask;
}

namespace ruvo {

class OutputRegisters;

// What the main window hands the invoice when it opens it.
struct InvoiceContext
{
    QDate date;
    QStringList contractors;
    QString contractor;
    QStringList customers;
    QString customer;
    QStringList worksNames;
    QString worksName;
    int currency = 0;
    double estimateTotal = 0;
    QString folder; // where the invoices are written
    bool companion = false; // the "Руво-М" route
};

// "Счёт на оплату": the invoice for the current estimate. It keeps its own
// amounts and reads the parties from the registry by the names picked; it
// never touches the document, so opening it marks nothing modified.
class InvoiceWindow : public QDialog
{
    Q_OBJECT
public:
    explicit InvoiceWindow(std::unique_ptr<OutputRegisters> registers, QWidget *parent = nullptr);
    ~InvoiceWindow() override;

    // FormShow: the date, parties, name of works, currency and the
    // estimate total of the main window.
    void prepare(const InvoiceContext &context);
    // The window's values as the sheet takes them.
    InvoiceData data() const;

    // The estimate total when "Записать сметную стоимость" is pressed.
    std::function<double()> estimateTotal;

    enum class Output { Excel, Pdf, Preview, Print, Mail };
    // PDF, preview and print return while the converter works.
    void produce(Output output);
    bool isBusy() const;
    // The file the last output wrote (the sheet, or the PDF).
    QString lastOutput() const { return m_lastOutput; }
    // Opens a finished file; the system viewer unless replaced (tests).
    std::function<bool(const QString &)> openFile;

    void clearForm();

private:
    void buildUi();
    void servicesChanged();
    void amountTyped();
    void vatChanged();
    void currencyChanged();
    void sellerChanged();
    void buyerChanged();
    void toggleSellerName();
    void takeEstimateTotal();
    void legalBoxClicked(QCheckBox *box, bool on);
    void showAmount();
    void showRequisites(const InvoiceData &seller);
    QString templatePath() const;
    bool writeSheet(const QString &target);

    std::unique_ptr<OutputRegisters> m_registers;
    InvoiceContext m_context;
    InvoiceAmounts m_amounts;
    std::optional<ContractorRecord> m_seller;
    InvoiceData m_parties; // legal lines, phone and e-mail of the parties picked
    QStringList m_wordList;
    bool m_showing = false; // the window writes its own fields
    QString m_lastOutput;
    ui::BackgroundTask *m_task = nullptr;

    QSpinBox *m_number = nullptr;
    QDateEdit *m_date = nullptr;
    QDoubleSpinBox *m_amount = nullptr;
    QLabel *m_words = nullptr;
    QComboBox *m_currency = nullptr;
    QComboBox *m_sellerBox = nullptr;
    QCheckBox *m_sellerLegal = nullptr;
    QComboBox *m_buyerBox = nullptr;
    QCheckBox *m_buyerLegal = nullptr;
    QComboBox *m_service1 = nullptr;
    QLineEdit *m_service2 = nullptr;
    QLineEdit *m_service3 = nullptr;
    QDoubleSpinBox *m_serviceAmounts[3] = {};
    QCheckBox *m_vat = nullptr;
    QRadioButton *m_vatAdded = nullptr;
    QRadioButton *m_vatIncluded = nullptr;
    QSpinBox *m_vatRate = nullptr;
    QLineEdit *m_inn = nullptr;
    QLineEdit *m_kpp = nullptr;
    QLineEdit *m_boss = nullptr;
    QLineEdit *m_accountant = nullptr;
    QLineEdit *m_account = nullptr;
    QLineEdit *m_bank = nullptr;
    QLineEdit *m_bik = nullptr;
    QLineEdit *m_corrAccount = nullptr;
    QToolButton *m_mailButton = nullptr;
};

} // namespace ruvo
