#pragma once

#include <QString>
#include <QStringList>

namespace ruvo {

class SqliteDatabase;

// How customer folders are named (settings "CheckBossDir",
// "CheckBoxDetailAddress" and the six address-part switches).
struct FolderOptions
{
    bool perCustomer = true;
    bool detailAddress = false;
    bool region = false;
    bool area = false;
    bool city = false;
    bool street = false;
    bool house = false;
    bool apartment = false;
};

// What the folder rule needs of the customer's row in the people database.
struct CustomerAddress
{
    bool found = false;
    QString address; // free text
    QString region;
    QString area;
    QString city;
    QString street;
    QString house;
    QString apartment; // "numroom"

    static CustomerAddress read(SqliteDatabase &people, const QString &customer);
};

// The per-customer document folders, shared by the save dialog, the open
// dialog and the picture folder.
namespace DocumentFolders {

// The levels below the documents folder, each a safe path component: the
// ticked address parts ("Тульская обл", "г.Тула", "д.5"), or one level made
// of the free-text address (else the object name). Empty: the documents
// folder itself.
QStringList customerLevels(const CustomerAddress &customer, const QString &object,
                           const FolderOptions &options);
// The folder the document dialogs start in (SetDirectoryCustomerAndObject);
// nothing is created.
QString customerFolder(SqliteDatabase &people, const QString &documentsFolder,
                       const QString &customer, const QString &object,
                       const FolderOptions &options);
// Creates a missing `folder` with its missing parents and its "Picture"
// subfolder; a folder that exists is left as it is.
bool ensureFolder(const QString &folder, QString *error = nullptr);
QString pictureFolder(const QString &folder);

} // namespace DocumentFolders
} // namespace ruvo
