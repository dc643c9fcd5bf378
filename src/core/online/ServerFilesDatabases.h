#pragma once

#include "core/online/RemoteFileKinds.h"

#include <QString>

namespace ruvo {

class Databases;
class OutputCheck;

// The working folder's side of the server files: the people database that
// gives a customer's key, and the people and cash databases that an upload
// reads closed and a download replaces. Reopening throws Error when a
// database cannot be opened.
class ServerFilesDatabases
{
public:
    explicit ServerFilesDatabases(Databases &databases);

    // The keys an upload is filed by; throws Error without the people database.
    RemoteCustomerKeys customerKeys(const QString &customer, const QString &object,
                                    bool perCustomerFolders);
    QString peopleFile() const;
    QString cashBookFile() const;
    // Whether `path` is the people or the cash database of the folder.
    bool isOwnDatabase(const QString &path) const;
    // Where a downloaded file must not go.
    OutputCheck outputCheck();

    void closePeople();
    void closeCashBook();
    void openPeople();
    void openCashBook();
    // A people database of an older version gets the columns of this one.
    void upgradePeople();

private:
    Databases &m_databases;
};

} // namespace ruvo
