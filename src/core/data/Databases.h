#pragma once

#include "core/common/WorkPaths.h"
#include "core/data/CashEncryption.h"
#include "core/data/LocalConnection.h"
#include "core/data/RemoteConnection.h"

namespace ruvo {

// The data module: owns every database connection of the program. Creating it
// sets the files and opens nothing; each connection opens on first use and
// creates its missing tables then.
class Databases
{
public:
    explicit Databases(const WorkPaths &paths, const QString &cashPassword = QString());
    Databases(const Databases &) = delete;
    Databases &operator=(const Databases &) = delete;

    LocalConnection &estimate() { return m_estimate; }
    LocalConnection &catalogue() { return m_catalogue; }
    LocalConnection &parties() { return m_parties; }
    LocalConnection &cashBook() { return m_cashBook; }
    LocalConnection &mobileCashBook() { return m_mobileCashBook; }
    LocalConnection &materialLists() { return m_materialLists; }
    LocalConnection &roomSchemes() { return m_roomSchemes; }
    LocalConnection &undoJournal() { return m_undoJournal; }

    RemoteConnection &remoteCatalogue() { return m_remoteCatalogue; } // remote rate catalogue
    RemoteConnection &remoteFiles() { return m_remoteFiles; } // remote file storage

    // The encryption companions of the two cash databases.
    CashEncryption &cashEncryption() { return m_cashEncryption; }
    CashEncryption &mobileCashEncryption() { return m_mobileCashEncryption; }

    const WorkPaths &paths() const { return m_paths; }

    // Sets the cash book file, the mobile-exchange file beside it, and the
    // same two files for their encryption companions.
    void setCashbookFile(const QString &path);
    // The installation's user identifier is the cash databases' password.
    void setCashPassword(const QString &password);

    // What the user is told when the cash book file opens in neither form.
    static QString unreadableCashBookText(const QString &file);

    // Closes every connection in the order the main window's close uses.
    void closeAll();

private:
    LocalConnection m_estimate;
    LocalConnection m_catalogue;
    LocalConnection m_parties;
    LocalConnection m_cashBook;
    LocalConnection m_mobileCashBook;
    LocalConnection m_materialLists;
    LocalConnection m_roomSchemes;
    LocalConnection m_undoJournal;
    RemoteConnection m_remoteCatalogue;
    RemoteConnection m_remoteFiles;
    CashEncryption m_cashEncryption;
    CashEncryption m_mobileCashEncryption;
    WorkPaths m_paths;
};

} // namespace ruvo
