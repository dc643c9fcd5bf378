#include "ui/output/HeadingTextsDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ruvo {

namespace {
QLineEdit *field(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMinimumWidth(420);
    return e;
}
} // namespace

HeadingTextsDialog::HeadingTextsDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditFromAktSmeta"));
    setWindowTitle(QStringLiteral("Редактирование. Замена нименований в шаблонах"));
    auto *layout = new QVBoxLayout(this);
    auto group = [&](const QString &title) {
        auto *box = new QGroupBox(title, this);
        auto *form = new QFormLayout(box);
        layout->addWidget(box);
        return form;
    };
    QFormLayout *smeta = group(QStringLiteral("Смета"));
    EditSmetaName = field(this, "EditSmetaName");
    EditSmeta = field(this, "EditSmeta");
    smeta->addRow(QStringLiteral("Заголовок"), EditSmetaName);
    smeta->addRow(QStringLiteral("Подзаголовок"), EditSmeta);
    QFormLayout *akt = group(QStringLiteral("Акт"));
    EditAktName = field(this, "EditAktName");
    EditAkt = field(this, "EditAkt");
    akt->addRow(QStringLiteral("Заголовок"), EditAktName);
    akt->addRow(QStringLiteral("Подзаголовок"), EditAkt);
    QFormLayout *local = group(QStringLiteral("Локальная смета"));
    EditLocal = field(this, "EditLocal");
    EditAfterLocal = field(this, "EditAfterLocal");
    local->addRow(QStringLiteral("Заголовок"), EditLocal);
    local->addRow(QStringLiteral("Строка под заголовком"), EditAfterLocal);
    QFormLayout *podryad = group(QStringLiteral("Подрядчик"));
    EditPodryad = field(this, "EditPodryad");
    podryad->addRow(QStringLiteral("Слово перед именем"), EditPodryad);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("Ок"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Button1"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, &HeadingTextsDialog::Button1Click);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void HeadingTextsDialog::setTexts(const HeadingTexts &t)
{
    EditSmetaName->setText(t.estimateTitle);
    EditSmeta->setText(t.estimateSubtitle);
    EditAktName->setText(t.actTitle);
    EditAkt->setText(t.actSubtitle);
    EditLocal->setText(t.localTitle);
    EditAfterLocal->setText(t.localSubtitle);
    EditPodryad->setText(t.contractorHeading);
}

HeadingTexts HeadingTextsDialog::texts() const
{
    HeadingTexts t;
    t.estimateTitle = EditSmetaName->text();
    t.estimateSubtitle = EditSmeta->text();
    t.actTitle = EditAktName->text();
    t.actSubtitle = EditAkt->text();
    t.localTitle = EditLocal->text();
    t.localSubtitle = EditAfterLocal->text();
    t.contractorHeading = EditPodryad->text();
    return t;
}

void HeadingTextsDialog::Button1Click()
{
    accept();
}

} // namespace ruvo
