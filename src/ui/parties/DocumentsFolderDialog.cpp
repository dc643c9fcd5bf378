/*
 * Edits two settings: the folder documents are kept in and whether each customer gets a folder of
 * its own. The caller fills the dialog with setFolder and setPerCustomer, and optionally
 * setProgramFolder, then reads folder() and perCustomer() after the Ок button accepts it. The long
 * text explains how customer folders are named.
 */
#include "ui/parties/DocumentsFolderDialog.h"

#include "ui/common/Prompts.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ruvo {

DocumentsFolderDialog::DocumentsFolderDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TBossDir"));
    setWindowTitle(QStringLiteral("Папка для документов"));
    auto *layout = new QVBoxLayout(this);
    // The wrapped texts decide the height; the window is not made smaller.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_folderLabel = new QLabel(this);
    m_folderLabel->setObjectName(QStringLiteral("LabelDir"));
    m_folderLabel->setWordWrap(true);
    // Selectable, so the path can be copied from the label.
    m_folderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_folderLabel);
    auto *choose = new QPushButton(QStringLiteral("Выбрать папку"), this);
    choose->setObjectName(QStringLiteral("btnDir"));
    layout->addWidget(choose, 0, Qt::AlignLeft);
    m_perCustomer = new QCheckBox(QStringLiteral("Создавать папки для каждого заказчика"), this);
    m_perCustomer->setObjectName(QStringLiteral("CheckBossDir"));
    layout->addWidget(m_perCustomer);
    auto *text = new QLabel(
        QStringLiteral("Смета сохраняется в папку заказчика внутри папки для документов. Папка "
                       "называется по адресу заказчика (по частям адреса, если в окне «Заказчики и "
                       "объекты» включена детализация адреса), а если адреса нет, по наименованию "
                       "объекта. В папке заказчика создаётся папка «Picture» для фотографий."),
        this);
    text->setWordWrap(true);
    // The minimum width stops the wrapped explanation from squeezing into a tall, narrow column
    // under the fixed-size layout.
    text->setMinimumWidth(420);
    layout->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("Ок"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(choose, &QPushButton::clicked, this, &DocumentsFolderDialog::chooseFolder);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void DocumentsFolderDialog::setFolder(const QString &folder)
{
    // folder() returns the cleaned form, while the label shows it with native separators.
    m_folder = QDir::cleanPath(folder);
    m_folderLabel->setText(QDir::toNativeSeparators(m_folder));
}

void DocumentsFolderDialog::setPerCustomer(bool on)
{
    m_perCustomer->setChecked(on);
}

bool DocumentsFolderDialog::perCustomer() const
{
    return m_perCustomer->isChecked();
}

void DocumentsFolderDialog::chooseFolder()
{
    // The chooser starts in the program folder when one was given, otherwise in the current
    // documents folder.
    const QString chosen
        = Prompts::instance().folderName(this, QStringLiteral("Выбор папки"),
                                         m_programFolder.isEmpty() ? m_folder : m_programFolder);
    // An empty answer, as when the chooser is cancelled, keeps the current folder.
    if (!chosen.isEmpty())
        setFolder(chosen);
}

} // namespace ruvo
