/*
 * A dialog for the seven heading words that the output templates use, set out in four titled
 * groups: estimate, act, local estimate and contractor. setTexts copies a HeadingTexts into the
 * fields and texts() reads them back, field by field. The dialog stores nothing itself. Whether
 * and how the texts are kept is up to the caller after exec returns.
 */
#include "ui/output/HeadingTextsDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ruvo {

namespace {
// Each field gets the Qt object name given and a width of at least 420 pixels.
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
    // Adds a titled group box to the dialog's column and returns the form layout inside it, so the
    // rows that follow go into that box.
    auto group = [&](const QString &title) {
        auto *box = new QGroupBox(title, this);
        auto *form = new QFormLayout(box);
        layout->addWidget(box);
        return form;
    };
    QFormLayout *smeta = group(QStringLiteral("Смета"));
    m_estimateTitleEdit = field(this, "EditSmetaName");
    m_estimateSubtitleEdit = field(this, "EditSmeta");
    smeta->addRow(QStringLiteral("Заголовок"), m_estimateTitleEdit);
    smeta->addRow(QStringLiteral("Подзаголовок"), m_estimateSubtitleEdit);
    QFormLayout *akt = group(QStringLiteral("Акт"));
    m_actTitleEdit = field(this, "EditAktName");
    m_actSubtitleEdit = field(this, "EditAkt");
    akt->addRow(QStringLiteral("Заголовок"), m_actTitleEdit);
    akt->addRow(QStringLiteral("Подзаголовок"), m_actSubtitleEdit);
    QFormLayout *local = group(QStringLiteral("Локальная смета"));
    m_localTitleEdit = field(this, "EditLocal");
    m_localSubtitleEdit = field(this, "EditAfterLocal");
    local->addRow(QStringLiteral("Заголовок"), m_localTitleEdit);
    local->addRow(QStringLiteral("Строка под заголовком"), m_localSubtitleEdit);
    QFormLayout *podryad = group(QStringLiteral("Подрядчик"));
    m_contractorWordEdit = field(this, "EditPodryad");
    podryad->addRow(QStringLiteral("Слово перед именем"), m_contractorWordEdit);

    auto *buttons = new QDialogButtonBox(this);
    // "Ок" has the accept role, but the dialog closes through the direct connection made below.
    QPushButton *ok = buttons->addButton(QStringLiteral("Ок"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Button1"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // "Ок": the window closes accepted and the caller stores the texts.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // "Отмена" has the reject role, so the button box's rejected signal closes the dialog as
    // rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void HeadingTextsDialog::setTexts(const HeadingTexts &t)
{
    // Each of the seven fields of the struct maps to exactly one edit. texts() reverses this
    // mapping.
    m_estimateTitleEdit->setText(t.estimateTitle);
    m_estimateSubtitleEdit->setText(t.estimateSubtitle);
    m_actTitleEdit->setText(t.actTitle);
    m_actSubtitleEdit->setText(t.actSubtitle);
    m_localTitleEdit->setText(t.localTitle);
    m_localSubtitleEdit->setText(t.localSubtitle);
    m_contractorWordEdit->setText(t.contractorHeading);
}

// This reads the fields as they are, whichever way the dialog was closed.
HeadingTexts HeadingTextsDialog::texts() const
{
    HeadingTexts t;
    t.estimateTitle = m_estimateTitleEdit->text();
    t.estimateSubtitle = m_estimateSubtitleEdit->text();
    t.actTitle = m_actTitleEdit->text();
    t.actSubtitle = m_actSubtitleEdit->text();
    t.localTitle = m_localTitleEdit->text();
    t.localSubtitle = m_localSubtitleEdit->text();
    t.contractorHeading = m_contractorWordEdit->text();
    return t;
}

} // namespace ruvo
