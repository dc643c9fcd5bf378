/*
 * Shared helpers for the online tests. waitFor turns a callback-style asynchronous call into a
 * blocking one with a time limit. TestSite writes files into a temporary folder for the web server
 * to serve. TestSigningKey makes an Ed25519 key pair with OpenSSL, signs data with it and gives
 * out its raw public key.
 */
#pragma once

#include "core/TestSupport.h"
#include "servers/TestWebServer.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <functional>
#include <memory>
#include <openssl/evp.h>
#include <optional>

namespace ruvo::test {

// Runs an asynchronous call to its answer (or fails after limitMs).
template<typename T>
std::optional<T> waitFor(const std::function<void(std::function<void(T)>)> &call,
                         int limitMs = 30000)
{
    // If call answers at once, result is already set and exec is skipped; otherwise exec would run
    // until the timer, since quit came before it.
    std::optional<T> result;
    QEventLoop loop;
    // The timer is tied to the loop, so it ends only this wait.
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    call([&](T value) {
        result.emplace(std::move(value));
        loop.quit();
    });
    if (!result)
        loop.exec();
    // A missing answer counts as a test failure, but the empty optional is still returned for the
    // caller's own checks.
    EXPECT_TRUE(result.has_value()) << "no answer within " << limitMs << " ms";
    return result;
}

// A site folder laid out as the maker's server: files below files/ruvo_7/.
class TestSite
{
public:
    QString root() const { return m_folder.path(); }
    void put(const QString &name, const QByteArray &data) const
    {
        // The folder is made first, so put works on an empty site.
        QDir().mkpath(m_folder.file(QStringLiteral("files/ruvo_7")));
        QFile f(m_folder.file(QStringLiteral("files/ruvo_7/") + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

private:
    TempFolder m_folder;
};

// An Ed25519 key made for one test run: no private key lies in the tree.
class TestSigningKey
{
public:
    TestSigningKey()
    {
        // Each construction generates a fresh key pair, held in m_key until the destructor frees
        // it.
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &m_key);
        EVP_PKEY_CTX_free(ctx);
    }
    ~TestSigningKey() { EVP_PKEY_free(m_key); }
    TestSigningKey(const TestSigningKey &) = delete;
    TestSigningKey &operator=(const TestSigningKey &) = delete;

    QByteArray publicKey() const
    {
        // An Ed25519 public key is 32 raw bytes; size goes in as the buffer length.
        QByteArray raw(32, '\0');
        size_t size = 32;
        EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char *>(raw.data()), &size);
        return raw;
    }
    QByteArray sign(const QByteArray &data) const
    {
        QByteArray sig(64, '\0');
        size_t size = 64;
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        // Ed25519 signs in one shot, so no digest is given and EVP_DigestSign takes the whole
        // message; the signature is 64 bytes.
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key);
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(sig.data()), &size,
                       reinterpret_cast<const unsigned char *>(data.constData()),
                       size_t(data.size()));
        EVP_MD_CTX_free(ctx);
        return sig;
    }

private:
    EVP_PKEY *m_key = nullptr;
};

} // namespace ruvo::test
