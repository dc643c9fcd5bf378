/*
 * A dialog that converts a local catalogue's prices from one currency column to another, times a
 * factor. Two radio groups built from currencyNames pick the source and the destination by index,
 * and currencyColumn turns each index into its table column. The factor starts from the current
 * row's coefficient. On OK the dialog confirms, asks the store to recalculate, and closes accepted
 * only when prices were written.
 */
#include "ui/catalogue/RecalculateRatesDialog.h"

#include "core/app/CatalogueStore.h"
#include "core/catalogue/CatalogueRow.h"
#include "core/common/NumberText.h"
#include "ui/coefficients/DecimalSpinBox.h"
#include "ui/common/Prompts.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ruvo {

namespace {

// Builds one titled group with a radio button per currency name and checks the first, so a fresh
// group reads as index 0.
QList<QRadioButton *> currencyGroup(QWidget *parent, QBoxLayout *into, const QString &title)
{
    auto *group = new QGroupBox(title, parent);
    auto *layout = new QVBoxLayout(group);
    QList<QRadioButton *> buttons;
    for (const QString &name : currencyNames()) {
        auto *b = new QRadioButton(name, group);
        layout->addWidget(b);
        buttons << b;
    }
    buttons.first()->setChecked(true);
    into->addWidget(group);
    return buttons;
}

// Returns the index of the checked button, or 0 when none is checked, the same as the first
// button.
int checkedIndex(const QList<QRadioButton *> &buttons)
{
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons.at(i)->isChecked())
            return i;
    return 0;
}

} // namespace

RecalculateRatesDialog::RecalculateRatesDialog(CatalogueCopy::Catalogue catalogue,
                                               CatalogueStore &store, const QString &koef,
                                               QWidget *parent)
    : QDialog(parent), m_catalogue(catalogue), m_store(store)
{
    setObjectName(QStringLiteral("TKonverter"));
    const QString caption = CatalogueCopy::recalculateCaption(catalogue);
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(caption, this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);

    auto *groups = new QHBoxLayout;
    m_sourceButtons = currencyGroup(this, groups, QStringLiteral("Источник"));
    m_destinationButtons = currencyGroup(this, groups, QStringLiteral("Приёмник"));
    layout->addLayout(groups);

    auto *factorRow = new QHBoxLayout;
    factorRow->addWidget(new QLabel(QStringLiteral("Коэффициент (курс) "), this));
    m_factorEdit = new DecimalSpinBox(this);
    m_factorEdit->setObjectName(QStringLiteral("EditKurs"));
    m_factorEdit->setDecimals(3);
    // The factor stays between 0.001 and 1000000 with three decimals, so it is never zero or
    // negative.
    m_factorEdit->setRange(0.001, 1000000.0);
    m_factorEdit->setAlignment(Qt::AlignCenter);
    m_factorEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    double k = 0;
    // A coefficient that does not parse, or is 0 or below, starts the factor at 1.0.
    m_factorEdit->setValue(tryParseNumber(koef, &k) && k > 0 ? k : 1.0);
    factorRow->addWidget(m_factorEdit, 1);
    layout->addLayout(factorRow);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("CornerButton1"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, &RecalculateRatesDialog::recalculate);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int RecalculateRatesDialog::sourceCurrency() const
{
    return checkedIndex(m_sourceButtons);
}

int RecalculateRatesDialog::destinationCurrency() const
{
    return checkedIndex(m_destinationButtons);
}

double RecalculateRatesDialog::factor() const
{
    return m_factorEdit->value();
}

void RecalculateRatesDialog::recalculate()
{
    // A value typed but not yet taken by the field counts.
    m_factorEdit->interpretText();
    const int from = sourceCurrency(), to = destinationCurrency();
    // Declining the confirmation leaves the dialog open and the database untouched.
    if (!Prompts::instance().confirm(
            this,
            CatalogueCopy::recalculateQuestion(currencyNames().at(from), currencyNames().at(to))))
        return;
    try {
        // m_written keeps the store's count of prices written, and the caller can read it through
        // written().
        m_written = m_store.recalculate(CatalogueCopy::table(m_catalogue), currencyColumn(from),
                                        currencyColumn(to), factor());
    } catch (const Error &e) {
        showOutcome(
            this,
            Outcome::failed(
                QStringLiteral("Цены не пересчитаны, в базе остались прежние: %1").arg(e.message()),
                e.details()));
        return;
    }
    // Zero prices written closes rejected, so the result alone tells the caller whether anything
    // changed.
    done(m_written > 0 ? Accepted : Rejected);
}

} // namespace ruvo
