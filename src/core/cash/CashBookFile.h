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

// "Открыть кассу и сделать её основной": validates the file, makes it the
// cash database, and only then stores it as the setting "Cashbook" of "Path".
// A refused file leaves the setting and the open book as they were.
Outcome openAsMain(Databases &module, IniFile &ini, const QString &path);

// "Сохранить кассовую книгу": writes an encrypted copy to `target`; the live
// file stays decrypted and untouched, and cannot be its own target.
Outcome saveCopy(Databases &module, const QString &target);

// "Удалить все записи в книге": drops the entries only; receipt lines,
// warehouse rows, customers and objects stay.
void clearEntries(Databases &module);

} // namespace CashBookFile
} // namespace ruvo
