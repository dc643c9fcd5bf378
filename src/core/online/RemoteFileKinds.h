#pragma once

#include <QString>
#include <QStringList>

namespace ruvo {

class SqliteDatabase;

// The kinds the window "Файлы на сервере Руво" filters by, in the order of its
// filter buttons.
enum class RemoteFileKind { All, Estimates, Excel, Text, Archives, Databases, Pictures };

inline constexpr RemoteFileKind kRemoteFileKinds[]
    = {RemoteFileKind::All,     RemoteFileKind::Estimates, RemoteFileKind::Excel,
       RemoteFileKind::Text,    RemoteFileKind::Archives,  RemoteFileKind::Databases,
       RemoteFileKind::Pictures};

// "Все", "Сметы", "Excel", "Текст", "Архивы ZIP, RAR", "Базы DB", "Изображения".
QString remoteFileKindCaption(RemoteFileKind kind);
// The lower-cased extensions with their dot; empty for All.
QStringList remoteFileKindTypes(RemoteFileKind kind);
// The kind a stored `type` (".sim") falls in; All when no other kind has it.
RemoteFileKind remoteFileKindOf(const QString &type);
// The stored type of a file name: the extension, lower-cased, with its dot.
QString remoteFileType(const QString &fileName);
inline bool isRemotePicture(const QString &type)
{
    return remoteFileKindOf(type) == RemoteFileKind::Pictures;
}

// S(x): "/", "\", double quote, "|", "*", "?", ":", "<" and ">" become a
// grave accent, so that a key can name a folder on the web server.
QString remoteKeyText(const QString &text);

// Where the customer keys come from: the customer field, the main window's
// object text, the per-customer folders option and the customer's address in
// the people database.
struct RemoteCustomerKeys
{
    QString customer; // the window's customer field
    QString object; // the main window's object text
    bool perCustomerFolders = true;
    QString customerAddress; // the customer's "address", when found
    bool customerFound = false;

    // Reads the customer's address from the people database.
    static RemoteCustomerKeys read(SqliteDatabase &people, const QString &customer,
                                   const QString &object, bool perCustomerFolders);

    // K(c): the customer's address, else the object, else the name; the
    // name itself when the customer is not in the people database.
    QString customerKey() const;
    // The stored `address` of an upload: estimates and pictures are filed by
    // S(K(c)); other files by it only with per-customer folders on, else S(c).
    QString uploadKey(const QString &type) const;
    // The `address` the list shows: K(c) with the option on, else c; trimmed.
    QString filterKey() const;
};

} // namespace ruvo
