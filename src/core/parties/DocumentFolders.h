#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace ruvo {

class IniFile;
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

    // As the settings store keeps them.
    static FolderOptions read(IniFile &ini);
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

// The document search walks down from the documents folder level by level;
// a level that does not exist is passed over and the walk goes on with the
// next one below the folder reached so far. Empty when the documents folder
// itself is missing. `reached` says whether the walk got into the last
// level, i.e. the customer's own folder is there (no levels: the documents
// folder is it).
QString searchFolder(const QString &documentsFolder, const QStringList &levels,
                     bool *reached = nullptr);
// The levels the search walks for a customer. A customer whose folder is
// named after an object (no address) may have one folder per object: the
// first of `object` and the customer's objects whose folder exists is taken,
// else the first of them. Empty for a customer the registry does not know.
QStringList searchLevels(SqliteDatabase &people, const QString &documentsFolder,
                         const QString &customer, const QString &object,
                         const FolderOptions &options);

struct FoundDocument
{
    QString path;
    QDateTime modified;
};
// The estimate files (*.sim) of the folder itself, not below, by name.
QList<FoundDocument> estimateFiles(const QString &folder);

} // namespace DocumentFolders
} // namespace ruvo
