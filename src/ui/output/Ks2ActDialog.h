#pragma once

#include "core/output/Ks2ActData.h"

#include <QDate>
#include <QDialog>
#include <QStringList>
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace ruvo {

class Ks2Parties;

// What the main window tells the act's window when it is shown.
struct Ks2ActContext
{
    QStringList customers;
    QStringList contractors;
    QStringList objects;
    QString customer; // the main window's picker text
    QString contractor;
    QString object; // the document's object
    DocumentNumber number;
    QDate documentDate;
    QString invoiceNumber = QStringLiteral("1");
    QDate invoiceDate;
    QString estimateValue; // the grand total text
};

// "Данные Акт КС-2": the parties with their contacts, the construction or
// the ground of the works, the contract, the persons who hand over and
// accept, the reporting period. What the user typed of the parties'
// contacts goes back into the registers when an edit is committed and when
// the window is left; showing the window writes nothing.
class Ks2ActDialog : public QDialog
{
    Q_OBJECT
public:
    // Without `parties` nothing is read from or written to the registers.
    explicit Ks2ActDialog(std::unique_ptr<Ks2Parties> parties, QWidget *parent = nullptr);
    ~Ks2ActDialog() override;

    // Refills the window as it is shown: the parties from the registers, the
    // act's own values (contract, persons, period) from `stored`. The
    // document's object and contract number stay as the document has them.
    void refill(const Ks2ActContext &context, const Ks2ActData &stored);
    Ks2ActData data() const;
    void setEstimateValue(const QString &text);
    void setWorkType(Ks2ActData::WorkType type);

signals:
    // Any edit or pick: the document is modified.
    void changed();
    void customerPicked(const QString &customer);
    void objectPicked(const QString &object);
    void workTypeChosen(int index);
    void customersRequested();
    void contractorsRequested();
    void exportRequested();
    void coefficientsRequested();
    // "Заказчик не найден" and register failures.
    void warning(const QString &text, const QString &details);

protected:
    void done(int result) override;

private:
    void build();
    void showData(const Ks2ActData &data);
    void readCustomer(const QString &name);
    void readContractor(const QString &name);
    void pickCustomer();
    void pickObject();
    void pickContractor();
    void workTypeChanged();
    void readSite();
    void updateGroundText();
    void switchContractorName();
    void partyKindChanged();
    void saveCustomer();
    void saveContractor();
    void edited();
    template<typename F>
    void guarded(F &&f);

    std::unique_ptr<Ks2Parties> m_parties;
    Ks2ActContext m_context;
    int m_loading = 0;
    // The parties whose contacts the window shows.
    QString m_shownCustomer;
    QString m_shownContractor;

    QComboBox *m_customer = nullptr;
    QLineEdit *m_customerAddress = nullptr;
    QLineEdit *m_customerPhone = nullptr;
    QLineEdit *m_customerFax = nullptr;
    QComboBox *m_contractor = nullptr;
    QLineEdit *m_contractorAddress = nullptr;
    QLineEdit *m_contractorPhone = nullptr;
    QLineEdit *m_contractorFax = nullptr;
    QComboBox *m_workType = nullptr;
    QLineEdit *m_workName = nullptr;
    QLineEdit *m_workAddress = nullptr;
    QComboBox *m_object = nullptr;
    QLineEdit *m_contractNumber = nullptr;
    QDateEdit *m_contractDate = nullptr;
    QLineEdit *m_estimateValue = nullptr;
    QRadioButton *m_organisations = nullptr;
    QRadioButton *m_owners = nullptr;
    QLineEdit *m_handedBy = nullptr;
    QLineEdit *m_handedByPosition = nullptr;
    QLineEdit *m_acceptedBy = nullptr;
    QLineEdit *m_acceptedByPosition = nullptr;
    QLabel *m_acceptedByPositionLabel = nullptr;
    QLineEdit *m_apartment = nullptr;
    QLabel *m_apartmentLabel = nullptr;
    QDateEdit *m_periodFrom = nullptr;
    QDateEdit *m_periodTo = nullptr;
    QString m_amountInWords;
};

} // namespace ruvo
