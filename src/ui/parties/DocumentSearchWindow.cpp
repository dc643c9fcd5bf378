/*
 * Lets the user browse folders and pick an estimate file to open. Callers set the documents folder
 * and options first, then call setCustomers, which fills the picker and runs customerChanged. That
 * rebuilds the tree around the documents folder, asks the registers for the chain of subfolder
 * names belonging to the customer, and walks down the tree matching those names. Tree nodes are
 * read lazily: a node's subfolders are listed only when it is clicked open or walked into. The
 * folder that ends up selected has its estimate files listed on the right and is kept in m_listed.
 * "Открыть" or a double click stores the chosen file's full path in m_chosen and accepts.
 */
#include "ui/parties/DocumentSearchWindow.h"

#include "core/parties/PartyRegisters.h"
#include "ui/common/Prompts.h"
#include "ui/common/WindowFit.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ruvo {

namespace {
// Nodes in both trees keep their full path in this role, so the shown text can differ from the
// path; the documents folder node, for example, shows native separators.
constexpr int kPathRole = Qt::UserRole;
}

DocumentSearchWindow::DocumentSearchWindow(std::unique_ptr<PartyRegisters> registers,
                                           QWidget *parent)
    : QDialog(parent), m_registers(std::move(registers))
{
    setObjectName(QStringLiteral("TFindDoc"));
    setWindowTitle(QStringLiteral("Поиск документа в папках"));
    resize(900, 560);
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Заказчик")));
    m_customer = new QComboBox(this);
    m_customer->setObjectName(QStringLiteral("ComboBoxZakaz"));
    m_customer->setMinimumWidth(260);
    top->addWidget(m_customer, 1);
    auto *documents = new QPushButton(QStringLiteral("Папка по умолчанию для документов"), this);
    documents->setObjectName(QStringLiteral("btnDefaultDir"));
    auto *computer = new QPushButton(QStringLiteral("Компьютер"), this);
    computer->setObjectName(QStringLiteral("btnComputer"));
    top->addWidget(documents);
    top->addWidget(computer);
    layout->addLayout(top);

    auto *split = new QSplitter(Qt::Horizontal, this);
    m_tree = new QTreeWidget(split);
    m_tree->setObjectName(QStringLiteral("TreeDir"));
    m_tree->setHeaderHidden(true);
    m_files = new QTreeWidget(split);
    m_files->setObjectName(QStringLiteral("ListFiles"));
    m_files->setRootIsDecorated(false);
    m_files->setHeaderLabels({QStringLiteral("Файл"), QStringLiteral("Изменён")});
    m_files->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_files->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    layout->addWidget(split, 1);

    auto *bottom = new QHBoxLayout;
    auto *type = new QComboBox(this);
    type->setObjectName(QStringLiteral("FilterComboBox"));
    type->addItem(QStringLiteral("Файлы Руво-Смета 7 (*.sim)"));
    bottom->addWidget(type);
    bottom->addStretch();
    auto *open = new QPushButton(QStringLiteral("Открыть"), this);
    open->setObjectName(QStringLiteral("btnOpen"));
    open->setDefault(true);
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    bottom->addWidget(open);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    connect(documents, &QPushButton::clicked, this, [this] {
        // The picker is emptied so it does not name a customer whose folder the tree no longer
        // follows.
        m_customer->setCurrentIndex(-1);
        showDocumentsFolder();
    });
    connect(computer, &QPushButton::clicked, this, [this] {
        m_customer->setCurrentIndex(-1);
        showComputer();
    });
    // activated fires only when the user picks an entry, so the setCurrentIndex calls in this
    // class do not rerun customerChanged.
    connect(m_customer, &QComboBox::activated, this, &DocumentSearchWindow::customerChanged);
    connect(m_tree, &QTreeWidget::itemClicked, this, &DocumentSearchWindow::nodeClicked);
    connect(m_files, &QTreeWidget::itemDoubleClicked, this, &DocumentSearchWindow::openSelected);
    connect(open, &QPushButton::clicked, this, &DocumentSearchWindow::openSelected);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

DocumentSearchWindow::~DocumentSearchWindow() = default;

void DocumentSearchWindow::setDocumentsFolder(const QString &folder, const FolderOptions &options)
{
    // Cleaned once here, so the tree node's path and listedFolder carry no redundant or trailing
    // separators.
    m_documentsFolder = QDir::cleanPath(folder);
    m_options = options;
}

void DocumentSearchWindow::setCustomers(const QStringList &customers, const QString &current,
                                        const QString &object)
{
    // The object is used only while the picked customer equals this one; see customerChanged.
    m_documentCustomer = current;
    m_documentObject = object;
    m_customer->clear();
    m_customer->addItems(customers);
    // indexOf gives -1 when `current` is not among the entries, which leaves the picker empty, and
    // customerChanged then just shows the documents folder.
    m_customer->setCurrentIndex(int(customers.indexOf(current)));
    customerChanged();
}

QTreeWidgetItem *DocumentSearchWindow::addFolderNode(QTreeWidgetItem *parent, const QString &name,
                                                     const QString &path)
{
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    node->setText(0, name);
    node->setData(0, kPathRole, path);
    // The expand indicator is shown before the folder is read; fillChildren removes it once the
    // folder turns out to have no subfolders.
    node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return node;
}

void DocumentSearchWindow::fillChildren(QTreeWidgetItem *node)
{
    // Old children are deleted first, so reading a node again does not duplicate its entries.
    // takeChildren hands ownership back, hence qDeleteAll.
    qDeleteAll(node->takeChildren());
    const QDir dir(node->data(0, kPathRole).toString());
    const QFileInfoList subfolders = dir.entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &f : subfolders)
        addFolderNode(node, f.fileName(), f.absoluteFilePath());
    if (subfolders.isEmpty())
        node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

void DocumentSearchWindow::listFiles(const QString &folder)
{
    m_files->clear();
    // A folder that does not exist lists nothing and leaves m_listed empty, which customerChanged
    // reads as "no documents folder".
    m_listed = QDir(folder).exists() ? folder : QString();
    for (const DocumentFolders::FoundDocument &d : DocumentFolders::estimateFiles(m_listed)) {
        auto *item = new QTreeWidgetItem(m_files);
        item->setText(0, QFileInfo(d.path).fileName());
        item->setText(1, d.modified.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
        item->setData(0, kPathRole, d.path);
    }
    // The first file is preselected, so "Открыть" works without a click.
    if (m_files->topLevelItemCount() > 0)
        m_files->setCurrentItem(m_files->topLevelItem(0));
}

QStringList DocumentSearchWindow::listedFiles() const
{
    QStringList names;
    for (int i = 0; i < m_files->topLevelItemCount(); ++i)
        names << m_files->topLevelItem(i)->text(0);
    return names;
}

void DocumentSearchWindow::nodeClicked(QTreeWidgetItem *node)
{
    if (!node)
        return;
    // A click toggles the node. Collapsing keeps the children that were read; expanding reads the
    // folder again. The clicked folder's files are listed either way.
    if (node->isExpanded()) {
        node->setExpanded(false);
    } else {
        fillChildren(node);
        node->setExpanded(true);
    }
    listFiles(node->data(0, kPathRole).toString());
}

void DocumentSearchWindow::showComputer()
{
    m_tree->clear();
    m_files->clear();
    m_listed.clear();
    // Two roots, the filesystem root and the home folder; neither is read until it is clicked.
    addFolderNode(nullptr, QStringLiteral("/"), QStringLiteral("/"));
    addFolderNode(nullptr, QDir::homePath(), QDir::homePath());
}

void DocumentSearchWindow::showDocumentsFolder()
{
    // Starts from the computer view, so the documents folder becomes a third top-level node after
    // "/" and the home folder.
    showComputer();
    if (!QDir(m_documentsFolder).exists()) {
        m_files->clear();
        m_listed.clear();
        return;
    }
    QTreeWidgetItem *node
        = addFolderNode(nullptr, QDir::toNativeSeparators(m_documentsFolder), m_documentsFolder);
    fillChildren(node);
    node->setExpanded(true);
    m_tree->setCurrentItem(node);
    listFiles(m_documentsFolder);
}

void DocumentSearchWindow::customerChanged()
{
    showDocumentsFolder();
    const QString customer = m_customer->currentText();
    // With no customer, or no documents folder, the tree stays at the documents folder.
    if (customer.trimmed().isEmpty() || m_listed.isEmpty())
        return;
    QStringList levels;
    if (!runShown(this, [&] {
            // The remembered object is passed only for the document's own customer; any other
            // customer gets an empty string.
            levels = m_registers->documentSearchLevels(
                m_documentsFolder, customer,
                customer == m_documentCustomer ? m_documentObject : QString(), m_options);
        }))
        return;
    // Down the tree level by level; a level that is not there is passed over.
    QTreeWidgetItem *node = m_tree->currentItem();
    // For example, with levels {"Иванов", "Дача"}, the node "Иванов" is read and entered if it is
    // found. If "Дача" is not among its children, the walk stops at "Иванов".
    for (const QString &level : std::as_const(levels)) {
        for (int i = 0; node && i < node->childCount(); ++i) {
            QTreeWidgetItem *child = node->child(i);
            if (child->text(0) == level) {
                fillChildren(child);
                child->setExpanded(true);
                node = child;
                break;
            }
        }
    }
    // The deepest matched node is selected, scrolled into view and has its files listed.
    if (node) {
        m_tree->setCurrentItem(node);
        m_tree->scrollToItem(node);
        listFiles(node->data(0, kPathRole).toString());
    }
}

void DocumentSearchWindow::openSelected()
{
    // With no file selected, the dialog stays open.
    QTreeWidgetItem *item = m_files->currentItem();
    if (!item)
        return;
    // The full path kept in the item, not its shown name, becomes chosenFile.
    m_chosen = item->data(0, kPathRole).toString();
    accept();
}

} // namespace ruvo
