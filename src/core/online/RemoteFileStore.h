#pragma once

#include "core/online/RemoteFileKinds.h"
#include "office/Outcome.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace ruvo {

// One row of the user's file table as the list shows it.
struct RemoteFileEntry
{
    QString data; // upload time; with name it identifies the row
    QString name;
    QString type;
    QString address;
    // The row's own key on the server: name and time repeat when one name is
    // uploaded twice within a second. 0 when unknown.
    qint64 id = 0;

    bool operator==(const RemoteFileEntry &) const = default;
};

// A whole row, as a download or a preview reads it.
struct RemoteFileRecord
{
    RemoteFileEntry entry;
    QString dateFile;
    QString user;
    QByteArray content; // empty for pictures
};

// What an upload stores. Pictures carry no content: the file lies on the web
// server.
struct RemoteFileUpload
{
    QString data;
    QString name;
    QString type;
    QString dateFile;
    QString address;
    QString user;
    QByteArray content;
    bool withContent = true;
};

// The user's file table on the maker's MySQL server, over an open connection
// of the calling thread (a Qt SQL connection may only be used by the thread
// that made it). Names come through remoteUserTable, values through bound
// parameters only.
class RemoteFileStore
{
public:
    // mediumblob holds 16 MiB less one byte.
    static constexpr qint64 kColumnLimit = 16 * 1024 * 1024 - 1;

    RemoteFileStore(const QString &connectionName, const QString &databaseName,
                    const QString &userId);

    // Creates the table when missing and adds the columns of newer versions to
    // an old one.
    Outcome prepare();
    Expected<QList<RemoteFileEntry>> list(RemoteFileKind kind, const QString &filterKey);
    // Not found: a refused outcome. With an `id` only that row is read.
    Expected<RemoteFileRecord> read(const QString &name, const QString &data, qint64 id = 0);
    // A file the server cannot hold whole is refused before anything is sent;
    // a stored length that differs from the file's removes that row, and only it.
    Outcome upload(const RemoteFileUpload &file);
    // Every row of that name and time, or with an `id` only that row.
    Outcome remove(const QString &name, const QString &data, qint64 id = 0);
    // Drops the table and creates it again empty.
    Outcome removeAll();

    // The server's max_allowed_packet.
    Expected<qint64> packetLimit();

private:
    Outcome use();
    Outcome exec(const QString &statement, const QVariantList &values = {});

    QString m_connection;
    QString m_database;
    Expected<QString> m_table;
};

// The upload time as the rows keep it: "dd.MM.yyyy HH:mm:ss".
QString remoteFileTime(const QDateTime &time);

} // namespace ruvo
