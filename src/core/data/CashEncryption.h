#pragma once

#include <QDate>
#include <QString>

namespace ruvo {

// Whole-file encryption of the cash databases ("aes-256"): check, remove and
// set the password, and the encrypted copies that leave the program. The only
// copy of a file is never rewritten in place: the other form is written to a
// temporary file beside it, checked, and renamed over the original. Failures
// throw Error and leave the original as it was.
class CashEncryption
{
public:
    static const QString kAes256; // "aes-256"
    static const QString kNotEncrypted; // "not encrypted"

    explicit CashEncryption(const QString &password = QString());

    void setFile(const QString &path) { m_file = path; }
    QString file() const { return m_file; }
    void setPassword(const QString &password) { m_password = password; }
    QString password() const { return m_password; }

    // "aes-256" or "not encrypted"; a missing file counts as not encrypted.
    // A file that opens neither way throws Error.
    QString check() const;
    // Decrypts the file; nothing happens when it is not encrypted.
    void removePassword();
    // Encrypts the file; nothing happens when it already is.
    void encrypt();

    // Writes the file, encrypted, to `target` (a dated copy, a file to send):
    // into a temporary file in the target's folder, checked, renamed over
    // `target`. The file itself is only read and stays as it is; `target`
    // naming the file itself is refused. On failure `target` is as it was.
    void writeEncryptedCopy(const QString &target) const;
    // "cashbase_" + the date + ".db": the name a saved copy is offered.
    static QString datedCopyName(const QDate &date);

private:
    void convert(bool toEncrypted);

    QString m_file;
    QString m_password;
};

} // namespace ruvo
