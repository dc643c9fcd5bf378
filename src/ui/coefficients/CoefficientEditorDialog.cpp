/*
 * A modal editor for the document's coefficients: a CoefficientPanel inside a vertical scroll
 * area, with buttons to add, restore the ready set or delete all. One AddCoefficientDialog is
 * created with the editor and reused for every add. Its added signal, and each whole-set change,
 * refresh the panel and emit changed(false); the panel's own changed signal is passed on unchanged
 * and its failures are shown as outcomes. Each showing refreshes the panel and then fits the
 * window.
 */
#include "ui/coefficients/CoefficientEditorDialog.h"

#include "core/coefficients/CoefficientSet.h"
#include "core/coefficients/DocumentCoefficients.h"
#include "office/Error.h"
#include "ui/coefficients/AddCoefficientDialog.h"
#include "ui/coefficients/CoefficientPanel.h"
#include "ui/common/Prompts.h"
#include "ui/common/VerticalScrollArea.h"
#include "ui/common/WindowFit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace ruvo {

CoefficientEditorDialog::CoefficientEditorDialog(DocumentCoefficients &binding, QWidget *parent)
    : QDialog(parent), m_binding(binding)
{
    setObjectName(QStringLiteral("EditorKoef"));
    setWindowTitle(QStringLiteral("Редактор коэффициентов"));
    setModal(true);

    auto *scroll = new VerticalScrollArea(this);
    scroll->setObjectName(QStringLiteral("VertScrollBox1"));
    m_panel = new CoefficientPanel(m_binding, CoefficientPanel::Host::Editor, scroll);
    scroll->setContents(m_panel);
    m_addDialog = new AddCoefficientDialog(m_binding, this);

    auto *buttons = new QHBoxLayout;
    const auto button = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    QPushButton *add = button("btnAddUserKoef", QStringLiteral("Добавить коэффициент"));
    QPushButton *restore
        = button("btnAddRuvoKoef", QStringLiteral("Восстановить набор готовых коэффициентов"));
    QPushButton *deleteAll = button("btnDelKoef", QStringLiteral("Удалить все коэффициенты"));
    buttons->addStretch();
    QPushButton *close = button("btnClose", QStringLiteral("Закрыть"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, &CoefficientEditorDialog::addUserCoefficient);
    connect(restore, &QPushButton::clicked, this, &CoefficientEditorDialog::restoreDefaultSet);
    connect(deleteAll, &QPushButton::clicked, this,
            &CoefficientEditorDialog::deleteAllCoefficients);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_panel, &CoefficientPanel::changed, this, &CoefficientEditorDialog::changed);
    connect(m_panel, &CoefficientPanel::failed, this,
            [this](const QString &m) { showOutcome(this, Outcome::failed(m)); });
    connect(m_addDialog, &AddCoefficientDialog::added, this, [this] {
        m_panel->refresh();
        emit changed(false);
    });
}

void CoefficientEditorDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The panel is refreshed before the fit, so the window size follows the current rows.
    m_panel->refresh();
    fitWindowToContents(this);
}

void CoefficientEditorDialog::addUserCoefficient()
{
    // The same add dialog is reopened each time; its showEvent resets the form.
    Prompts::instance().runDialog(*m_addDialog);
}

void CoefficientEditorDialog::changeWholeSet(const QString &question, bool restore)
{
    // Restore and delete share this path: nothing happens unless the user confirms the question.
    if (!confirmRemoval(this, question))
        return;
    runShown(this, [this, restore] {
        m_binding.apply([restore](SqliteDatabase &db) {
            if (restore)
                CoefficientSet::restoreDefault(db);
            else
                CoefficientSet::deleteAll(db);
        });
    });
    // The panel is reread afterwards, so it shows the set as the database now holds it.
    m_panel->refresh();
    emit changed(false);
}

void CoefficientEditorDialog::restoreDefaultSet()
{
    changeWholeSet(QStringLiteral("Заменить на исходные коэффициенты программы?"), true);
}

void CoefficientEditorDialog::deleteAllCoefficients()
{
    changeWholeSet(QStringLiteral("Удалить все коэффициенты?"), false);
}

} // namespace ruvo
