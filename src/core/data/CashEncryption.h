#pragma once

#include <QString>
#include <functional>

namespace ruvo {

// Whole-file encryption of the cash databases ("aes-256"): check, remove and
// set the password. The only copy of a file is never rewritten in place: the
// other form is written to a temporary file beside it, checked, and renamed
// over the original. Failures throw Error and leave the original as it was.
class CashEncryption
{
public:
    static const QString kAes256; // "aes-256"
    static const QString kNotEncrypted; // "not encrypted"

    explicit CashEncryption(const QString &password = QString());

    void setFile(const QString &path) { m_file = path; }
    QString file() const { return m_file; }
    void setPassword(const QString &password) { m_password = password; }

    // "aes-256" or "not encrypted"; a missing file counts as not encrypted.
    // A file that opens neither way throws Error.
    QString check() const;
    // Decrypts the file; nothing happens when it is not encrypted.
    void removePassword();
    // Encrypts the file; nothing happens when it already is.
    void encrypt();

    // Replaces `target` by `source` (rename over). Tests swap it to simulate
    // a failed rename.
    std::function<bool(const QString &source, const QString &target)> replaceFile;

private:
    void convert(bool toEncrypted);

    QString m_file;
    QString m_password;
};

} // namespace ruvo
