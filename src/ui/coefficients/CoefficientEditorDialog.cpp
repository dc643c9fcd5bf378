#include "ui/coefficients/CoefficientEditorDialog.h"

#include "core/coefficients/DocumentCoefficients.h"
#include "core/coefficients/CoefficientSet.h"
#include "office/Error.h"
#include "ui/coefficients/AddCoefficientDialog.h"
#include "ui/coefficients/CoefficientPanel.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ruvo {

CoefficientEditorDialog::CoefficientEditorDialog(DocumentCoefficients &binding, QWidget *parent)
    : QDialog(parent), m_binding(binding)
{
    setObjectName(QStringLiteral("EditorKoef"));
    setWindowTitle(QStringLiteral("Редактор коэффициентов"));
    setModal(true);
    resize(720, 420);
    confirm = [this](const QString &text) {
        return QMessageBox::question(this, QStringLiteral("Подтверждение"), text,
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    };
    showError = [this](const QString &text) {
        QMessageBox::critical(this, QStringLiteral("Руво-Смета"), text, QMessageBox::Yes);
    };

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("VertScrollBox1"));
    scroll->setWidgetResizable(true);
    m_frame = new CoefficientPanel(m_binding, CoefficientPanel::Host::Editor, scroll);
    scroll->setWidget(m_frame);
    m_addNew = new AddCoefficientDialog(m_binding, this);

    auto *buttons = new QHBoxLayout;
    const auto button = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    QPushButton *add = button("btnAddUserKoef", QStringLiteral("Добавить коэффициент"));
    QPushButton *ruvo
        = button("btnAddRuvoKoef", QStringLiteral("Восстановить набор готовых коэффициентов"));
    QPushButton *del = button("btnDelKoef", QStringLiteral("Удалить все коэффициенты"));
    buttons->addStretch();
    QPushButton *close = button("btnClose", QStringLiteral("Закрыть"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, &CoefficientEditorDialog::btnAddUserKoefClick);
    connect(ruvo, &QPushButton::clicked, this, &CoefficientEditorDialog::btnAddRuvoKoefClick);
    connect(del, &QPushButton::clicked, this, &CoefficientEditorDialog::btnDelKoefClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_frame, &CoefficientPanel::changed, this, &CoefficientEditorDialog::changed);
    connect(m_frame, &CoefficientPanel::failed, this, [this](const QString &m) { showError(m); });
    connect(m_addNew, &AddCoefficientDialog::added, this, [this] {
        m_frame->refresh();
        emit changed(false);
    });
}

void CoefficientEditorDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_frame->refresh();
}

void CoefficientEditorDialog::btnAddUserKoefClick()
{
    m_addNew->exec();
}

void CoefficientEditorDialog::wholeSet(const QString &question, bool restore)
{
    if (!confirm(question))
        return;
    try {
        m_binding.apply([restore](SqliteDatabase &db) {
            if (restore)
                CoefficientSet::restoreDefault(db);
            else
                CoefficientSet::deleteAll(db);
        });
    } catch (const Error &e) {
        showError(e.message());
    }
    m_frame->refresh();
    emit changed(false);
}

void CoefficientEditorDialog::btnAddRuvoKoefClick()
{
    wholeSet(QStringLiteral("Заменить на исходные коэффициенты программы?"), true);
}

void CoefficientEditorDialog::btnDelKoefClick()
{
    wholeSet(QStringLiteral("Удалить все коэффициенты?"), false);
}

} // namespace ruvo
