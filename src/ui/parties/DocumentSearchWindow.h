#pragma once

#include "core/parties/DocumentFolders.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace ruvo {

class PartyRegisters;

// "Поиск документа в папках": walks the folder tree down to the chosen
// customer's folder and lists the estimate files in the selected folder.
class DocumentSearchWindow : public QDialog
{
    Q_OBJECT
public:
    explicit DocumentSearchWindow(std::unique_ptr<PartyRegisters> registers,
                                  QWidget *parent = nullptr);
    ~DocumentSearchWindow() override;

    void setDocumentsFolder(const QString &folder, const FolderOptions &options);
    // The customer picker's entries and the one to start with; `object` is
    // the document's, whose folder is looked for first for that customer.
    void setCustomers(const QStringList &customers, const QString &current,
                      const QString &object = QString());

    // The folder whose files are listed.
    QString listedFolder() const { return m_listed; }
    QStringList listedFiles() const;
    // The file "Открыть" chose; empty when the window was closed.
    QString chosenFile() const { return m_chosen; }

    void showDocumentsFolder();
    void showComputer();
    void customerChanged();
    void openSelected();

private:
    QTreeWidgetItem *addFolderNode(QTreeWidgetItem *parent, const QString &name,
                                   const QString &path);
    void fillChildren(QTreeWidgetItem *node);
    void listFiles(const QString &folder);
    void nodeClicked(QTreeWidgetItem *node);

    std::unique_ptr<PartyRegisters> m_registers;
    QString m_documentsFolder;
    FolderOptions m_options;
    QString m_documentCustomer;
    QString m_documentObject;
    QString m_listed;
    QString m_chosen;
    QTreeWidget *m_tree = nullptr;
    QTreeWidget *m_files = nullptr;
    QComboBox *m_customer = nullptr;
};

} // namespace ruvo
