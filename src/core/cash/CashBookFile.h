#pragma once

#include "office/Outcome.h"

#include <QString>

namespace ruvo {

class Databases;
class IniFile;

// The cash book as a file: which file is the main one, its copies and its
// clearing. The live file is always kept decrypted.
namespace CashBookFile {

// Checks that `path` is a cash database this installation can read (plain or
// encrypted with its identifier) without changing it. Refused with the reason
// otherwise.
Outcome validate(const QString &path, const QString &password);

// The file exists but opens neither plain nor with `password`: it is damaged
// or encrypted with another key (a copy made before a reinstall). Its own key
// may open it.
bool needsItsOwnKey(const QString &path, const QString &password);

// "Открыть кассу и сделать её основной": validates the file, makes it the
// cash database, and only then stores it as the setting "Cashbook" of "Path".
// A refused file leaves the setting and the open book as they were.
// `fileKey`, when given, is the key the file was encrypted with (the user
// typed it): the file is checked with it and decrypted with it first; a key
// that does not open it changes nothing.
Outcome openAsMain(Databases &module, IniFile &ini, const QString &path,
                   const QString &fileKey = QString());

// "Сохранить кассовую книгу": writes an encrypted copy to `target`; the live
// file stays decrypted and untouched, and cannot be its own target. The book
// is open again afterwards, whether the copy was written or not.
Outcome saveCopy(Databases &module, const QString &target);

// "Удалить все записи в книге": drops the entries only; receipt lines,
// warehouse rows, customers and objects stay.
void clearEntries(Databases &module);

} // namespace CashBookFile
} // namespace ruvo
