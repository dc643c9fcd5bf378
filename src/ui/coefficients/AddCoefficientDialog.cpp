#include "ui/coefficients/AddCoefficientDialog.h"

#include "core/coefficients/DocumentCoefficients.h"
#include "core/common/NumberText.h"
#include "office/Error.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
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
    warn = [this](const QString &text) {
        QMessageBox::warning(this, QStringLiteral("Руво-Смета"), text, QMessageBox::Yes);
    };
    inform = [this](const QString &text) {
        QMessageBox::information(this, QStringLiteral("Руво-Смета"), text, QMessageBox::Yes);
    };

    m_tabs = new QTabWidget(this);
    auto *user = new QWidget(m_tabs);
    auto *fields = new QFormLayout(user);
    Edit1 = new QLineEdit(user);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    fields->addRow(QStringLiteral("Наименование коэффициента"), Edit1);
    RadioButton1 = new QRadioButton(QStringLiteral("Число"), user);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("Процент"), user);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    fields->addRow(QString(), pair(user, RadioButton1, RadioButton2));
    NumberBox1 = new QDoubleSpinBox(user);
    NumberBox1->setObjectName(QStringLiteral("NumberBox1"));
    NumberBox1->setLocale(russianLocale());
    NumberBox1->setDecimals(3);
    NumberBox1->setRange(0, 1000000000);
    fields->addRow(QStringLiteral("Значение"), NumberBox1);
    m_discount = new QRadioButton(QStringLiteral("Скидка"), user);
    m_increase = new QRadioButton(QStringLiteral("Удорожание"), user);
    fields->addRow(QStringLiteral("Отношение к сумме"), pair(user, m_discount, m_increase));
    m_type = new QComboBox(user);
    m_type->addItems(
        {QStringLiteral("Работа"), QStringLiteral("Всего"), QStringLiteral("Материалы")});
    fields->addRow(QStringLiteral("Применяется к ..."), m_type);
    auto *Button2 = new QPushButton(QStringLiteral("Добавить коэффициент пользователя"), user);
    Button2->setObjectName(QStringLiteral("Button2"));
    fields->addRow(Button2);
    m_tabs->addTab(user, QStringLiteral("Пользователь"));

    auto *readyTab = new QWidget(m_tabs);
    auto *readyLayout = new QVBoxLayout(readyTab);
    readyLayout->addWidget(new QLabel(QStringLiteral("Список коэффициентов"), readyTab));
    m_ready = new QListWidget(readyTab);
    m_ready->addItems(CoefficientSet::readyTitles());
    m_ready->setCurrentRow(0);
    readyLayout->addWidget(m_ready);
    auto *Button1 = new QPushButton(QStringLiteral("Добавить готовый коэффициент"), readyTab);
    Button1->setObjectName(QStringLiteral("Button1"));
    readyLayout->addWidget(Button1);
    m_tabs->addTab(readyTab, QStringLiteral("Готовый"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    layout->addWidget(close, 0, Qt::AlignRight);

    // The options follow the name as it is typed; the name itself changes
    // when the field is left, so typing is never interrupted.
    connect(Edit1, &QLineEdit::textEdited, this, [this] {
        const UserCoefficient typed = form();
        UserCoefficient k = typed.validatedName();
        k.name = typed.name;
        setForm(k);
    });
    connect(Edit1, &QLineEdit::editingFinished, this, [this] {
        if (!m_setting)
            setForm(form().validatedName().withSuffixRule());
    });
    connect(RadioButton2, &QRadioButton::clicked, this,
            [this] { setForm(form().withPercent(true)); });
    connect(RadioButton1, &QRadioButton::clicked, this,
            [this] { setForm(form().withPercent(false)); });
    connect(Button2, &QPushButton::clicked, this, &AddCoefficientDialog::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &AddCoefficientDialog::Button1Click);
    connect(m_ready, &QListWidget::itemDoubleClicked, this, &AddCoefficientDialog::Button1Click);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    setForm(UserCoefficient::initial());
}

UserCoefficient AddCoefficientDialog::form() const
{
    UserCoefficient k;
    k.name = Edit1->text();
    k.percent = RadioButton2->isChecked();
    k.value = formatGeneral(NumberBox1->value());
    k.discount = m_discount->isChecked();
    k.type = m_type->currentIndex();
    return k;
}

void AddCoefficientDialog::setForm(const UserCoefficient &k)
{
    m_setting = true;
    if (Edit1->text() != k.name)
        Edit1->setText(k.name);
    (k.percent ? RadioButton2 : RadioButton1)->setChecked(true);
    NumberBox1->setValue(parseNumber(k.value));
    (k.discount ? m_discount : m_increase)->setChecked(true);
    m_type->setCurrentIndex(k.type);
    m_setting = false;
}

void AddCoefficientDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_tabs->setCurrentIndex(0);
    setForm(UserCoefficient::initial());
    Edit1->setFocus();
}

void AddCoefficientDialog::report(const QString &warning)
{
    if (!warning.isEmpty()) {
        warn(warning);
        return;
    }
    emit added();
    inform(QStringLiteral("Добавлено"));
}

void AddCoefficientDialog::Button2Click()
{
    const UserCoefficient k = form().withSuffixRule();
    QString warning;
    try {
        m_binding.apply([&](SqliteDatabase &db) { warning = CoefficientSet::addUser(db, k); });
    } catch (const Error &e) {
        warning = e.message();
    }
    report(warning);
}

void AddCoefficientDialog::Button1Click()
{
    const QListWidgetItem *item = m_ready->currentItem();
    if (!item)
        return;
    QString warning;
    try {
        m_binding.apply([&](SqliteDatabase &db) { warning = CoefficientSet::addReady(db, item->text()); });
    } catch (const Error &e) {
        warning = e.message();
    }
    report(warning);
}

} // namespace ruvo
