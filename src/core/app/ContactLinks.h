#pragma once

#include <QString>
#include <QUrl>

namespace ruvo::ContactLinks {

// A new message to the support address with the subject "Руво-Смета 7".
QUrl mailUrl(const QString &address);
// A "tel:" link when the text holds only digits, "+", "-" and blanks (and at
// least one digit); an invalid QUrl otherwise. Typed text never reaches a
// shell.
QUrl phoneUrl(const QString &typed);
// The maker's web page; an invalid QUrl unless it is http or https.
QUrl webUrl(const QString &address);

} // namespace ruvo::ContactLinks
