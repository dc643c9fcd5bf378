/*
 * Builds a modal two-tab dialog: a "Пользователь" form that describes a UserCoefficient, and a
 * "Готовый" list of ready titles. Both add to the document's coefficient database through
 * DocumentCoefficients::apply. form reads the controls into a UserCoefficient and setForm writes
 * one back, with m_setting marking writes made by setForm. Typing the name and clicking the form
 * buttons pass the current form through UserCoefficient's rules and display the result. Every
 * showing resets to the first tab and the initial values; after an add, report shows a warning or
 * emits added.
 */
#include "ui/coefficients/AddCoefficientDialog.h"

#include "core/coefficients/DocumentCoefficients.h"
#include "core/common/NumberText.h"
#include "office/Error.h"
#include "ui/coefficients/DecimalSpinBox.h"
#include "ui/common/Prompts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ruvo {

namespace {

QWidget *pair(QWidget *parent, QRadioButton *a, QRadioButton *b)
{
    auto *w = new QWidget(parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(a);
    l->addWidget(b);
    l->addStretch();
    // The group makes the two buttons of each pair exclusive with each other.
    auto *group = new QButtonGroup(w);
    group->addButton(a);
    group->addButton(b);
    return w;
}

} // namespace

AddCoefficientDialog::AddCoefficientDialog(DocumentCoefficients &binding, QWidget *parent)
    : QDialog(parent), m_binding(binding)
{
    setObjectName(QStringLiteral("KoefAddNew"));
    setWindowTitle(QStringLiteral("Добавить коэффициент"));
    setModal(true);

    m_tabs = new QTabWidget(this);
    auto *user = new QWidget(m_tabs);
    auto *fields = new QFormLayout(user);
    m_name = new QLineEdit(user);
    m_name->setObjectName(QStringLiteral("Edit1"));
    fields->addRow(QStringLiteral("Наименование коэффициента"), m_name);
    m_factor = new QRadioButton(QStringLiteral("Число"), user);
    m_factor->setObjectName(QStringLiteral("RadioButton1"));
    m_percent = new QRadioButton(QStringLiteral("Процент"), user);
    m_percent->setObjectName(QStringLiteral("RadioButton2"));
    fields->addRow(QString(), pair(user, m_factor, m_percent));
    m_value = new DecimalSpinBox(user);
    m_value->setObjectName(QStringLiteral("NumberBox1"));
    m_value->setDecimals(3);
    // Values from 0 to one billion with three decimals.
    m_value->setRange(0, 1000000000);
    fields->addRow(QStringLiteral("Значение"), m_value);
    m_discount = new QRadioButton(QStringLiteral("Скидка"), user);
    m_increase = new QRadioButton(QStringLiteral("Удорожание"), user);
    fields->addRow(QStringLiteral("Отношение к сумме"), pair(user, m_discount, m_increase));
    m_target = new QComboBox(user);
    // The item order must follow Coefficient::Target, because form and setForm cast between the
    // combo index and the enum.
    m_target->addItems(
        {QStringLiteral("Работа"), QStringLiteral("Всего"), QStringLiteral("Материалы")});
    fields->addRow(QStringLiteral("Применяется к ..."), m_target);
    auto *addUser = new QPushButton(QStringLiteral("Добавить коэффициент пользователя"), user);
    addUser->setObjectName(QStringLiteral("Button2"));
    fields->addRow(addUser);
    m_tabs->addTab(user, QStringLiteral("Пользователь"));

    auto *readyTab = new QWidget(m_tabs);
    auto *readyLayout = new QVBoxLayout(readyTab);
    readyLayout->addWidget(new QLabel(QStringLiteral("Список коэффициентов"), readyTab));
    m_ready = new QListWidget(readyTab);
    m_ready->addItems(CoefficientSet::readyTitles());
    // The first ready title is preselected, so "Добавить готовый коэффициент" works without a
    // choice.
    m_ready->setCurrentRow(0);
    readyLayout->addWidget(m_ready);
    auto *addReady = new QPushButton(QStringLiteral("Добавить готовый коэффициент"), readyTab);
    addReady->setObjectName(QStringLiteral("Button1"));
    readyLayout->addWidget(addReady);
    m_tabs->addTab(readyTab, QStringLiteral("Готовый"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    layout->addWidget(close, 0, Qt::AlignRight);

    // The options follow the name as it is typed; the name itself changes
    // when the field is left, so typing is never interrupted.
    connect(m_name, &QLineEdit::textEdited, this, [this] {
        // Other options follow validatedName as the user types, but the typed name is put back so
        // the text being edited is not replaced.
        const UserCoefficient typed = form();
        UserCoefficient k = typed.validatedName();
        k.name = typed.name;
        setForm(k);
    });
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        // Ignored while setForm writes the controls; otherwise the name is validated and the
        // suffix rule applied once the field is left.
        if (!m_setting)
            setForm(form().validatedName().withSuffixRule());
    });
    connect(m_percent, &QRadioButton::clicked, this,
            [this] { setForm(form().withForm(Coefficient::Form::Percent)); });
    connect(m_factor, &QRadioButton::clicked, this,
            [this] { setForm(form().withForm(Coefficient::Form::Factor)); });
    connect(addUser, &QPushButton::clicked, this, &AddCoefficientDialog::addUserCoefficient);
    connect(addReady, &QPushButton::clicked, this, &AddCoefficientDialog::addReadyCoefficient);
    connect(m_ready, &QListWidget::itemDoubleClicked, this,
            &AddCoefficientDialog::addReadyCoefficient);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    setForm(UserCoefficient::initial());
}

UserCoefficient AddCoefficientDialog::form() const
{
    UserCoefficient k;
    k.name = m_name->text();
    // With neither button checked, the form reads as Factor and the direction as Increase.
    k.form = m_percent->isChecked() ? Coefficient::Form::Percent : Coefficient::Form::Factor;
    // The value is kept as text through formatGeneral; setForm turns it back into a number with
    // parseNumber.
    k.value = formatGeneral(m_value->value());
    k.direction = m_discount->isChecked() ? Coefficient::Direction::Discount
                                          : Coefficient::Direction::Increase;
    const int target = m_target->currentIndex();
    // A combo with no choice, index -1, reads as Target::Nothing.
    k.target = target < 0 ? Coefficient::Target::Nothing : Coefficient::Target(target);
    return k;
}

void AddCoefficientDialog::setForm(const UserCoefficient &k)
{
    m_setting = true;
    // The text is only reset when it differs, so setForm during typing leaves the field's text
    // untouched.
    if (m_name->text() != k.name)
        m_name->setText(k.name);
    (k.form == Coefficient::Form::Percent ? m_percent : m_factor)->setChecked(true);
    m_value->setValue(parseNumber(k.value));
    (k.direction == Coefficient::Direction::Discount ? m_discount : m_increase)->setChecked(true);
    // A target of Nothing shows no choice.
    m_target->setCurrentIndex(k.target == Coefficient::Target::Nothing ? -1 : int(k.target));
    m_setting = false;
}

void AddCoefficientDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_tabs->setCurrentIndex(0);
    setForm(UserCoefficient::initial());
    m_name->setFocus();
}

void AddCoefficientDialog::report(const QString &warning)
{
    // An empty warning means the add succeeded.
    if (!warning.isEmpty()) {
        showOutcome(this, Outcome::warning(warning));
        return;
    }
    emit added();
    Prompts::instance().inform(this, QStringLiteral("Добавлено"));
}

void AddCoefficientDialog::addUserCoefficient()
{
    // The suffix rule is applied again here, since the name field may not have been left before
    // the click.
    const UserCoefficient k = form().withSuffixRule();
    QString warning;
    if (!runShown(this, [&] {
            m_binding.apply([&](SqliteDatabase &db) { warning = CoefficientSet::addUser(db, k); });
        }))
        return;
    report(warning);
}

void AddCoefficientDialog::addReadyCoefficient()
{
    const QListWidgetItem *item = m_ready->currentItem();
    // With no ready title selected, nothing is added.
    if (!item)
        return;
    QString warning;
    if (!runShown(this, [&] {
            m_binding.apply(
                [&](SqliteDatabase &db) { warning = CoefficientSet::addReady(db, item->text()); });
        }))
        return;
    report(warning);
}

} // namespace ruvo
