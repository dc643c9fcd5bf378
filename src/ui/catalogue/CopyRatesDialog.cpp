#include "ui/catalogue/CopyRatesDialog.h"

#include "core/data/LocalConnection.h"
#include "ui/common/Prompts.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ruvo {

using CatalogueCopy::Catalogue;

CopyRatesDialog::CopyRatesDialog(Catalogue source, LocalConnection &catalogue, QWidget *parent)
    : QDialog(parent), m_source(source), m_catalogue(catalogue),
      m_targets(CatalogueCopy::targetsOf(source))
{
    setObjectName(QStringLiteral("TCopyRas"));
    setWindowTitle(QStringLiteral("Копирование расценок"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(CatalogueCopy::copyGroupCaption(source), this);
    auto *groupLayout = new QVBoxLayout(group);
    for (const Catalogue target : std::as_const(m_targets)) {
        auto *button = new QRadioButton(CatalogueCopy::caption(target), group);
        if (!CatalogueCopy::isLocal(target)) {
            // The remote catalogue comes with the online services.
            button->setEnabled(false);
            button->setToolTip(QStringLiteral("Каталог на сервере не подключён"));
        }
        groupLayout->addWidget(button);
        m_targetButtons << button;
    }
    m_targetButtons.first()->setChecked(true);
    layout->addWidget(group);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("CornerButton1"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, &CopyRatesDialog::copy);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
}

Catalogue CopyRatesDialog::target() const
{
    for (int i = 0; i < m_targetButtons.size(); ++i)
        if (m_targetButtons.at(i)->isChecked())
            return m_targets.at(i);
    return m_targets.first();
}

void CopyRatesDialog::copy()
{
    const Catalogue to = target();
    if (!CatalogueCopy::isLocal(m_source) || !CatalogueCopy::isLocal(to))
        return; // the remote catalogue is not connected: its button is off
    try {
        CatalogueCopy::copyLocal(m_catalogue.db(), m_source, to);
    } catch (const Error &e) {
        Prompts::instance().error(this, QStringLiteral("Копирование не удалось"), QString(),
                                  e.message() + QLatin1Char('\n') + e.details());
        return;
    }
    Prompts::instance().inform(this, QStringLiteral("Скопировано"));
    accept();
}

} // namespace ruvo
