#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;

namespace ruvo {

// "Папка для документов": the folder documents are kept in and whether
// each customer gets a folder of its own.
class DocumentsFolderDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DocumentsFolderDialog(QWidget *parent = nullptr);

    void setFolder(const QString &folder);
    QString folder() const { return m_folder; }
    void setPerCustomer(bool on);
    bool perCustomer() const;
    // Where the folder chooser starts.
    void setProgramFolder(const QString &folder) { m_programFolder = folder; }
    void chooseFolder();

private:
    QString m_folder;
    QString m_programFolder;
    QLabel *m_folderLabel = nullptr;
    QCheckBox *m_perCustomer = nullptr;
};

} // namespace ruvo
