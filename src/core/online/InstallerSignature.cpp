/*
 * Checks an Ed25519 signature over installer data with OpenSSL's one-shot verification. The key
 * can be the one built into the program or one passed in by the caller.
 */
#include "core/online/InstallerSignature.h"

#include <openssl/evp.h>

#include <memory>

namespace ruvo::InstallerSignature {

namespace {

constexpr qsizetype kKeySize = 32;
constexpr qsizetype kSignatureSize = 64;

} // namespace

QByteArray releasePublicKey()
{
    // Set when the program is built (CMake: RUVO_RELEASE_PUBLIC_KEY).
    return QByteArray::fromHex(QByteArrayLiteral(RUVO_RELEASE_PUBLIC_KEY));
}

bool verify(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey)
{
    // Ed25519 public keys are 32 bytes and signatures 64 bytes; any other size fails before
    // OpenSSL is called. This also rejects a built-in key whose hex decodes to the wrong length.
    if (publicKey.size() != kKeySize || signature.size() != kSignatureSize)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char *>(publicKey.constData()),
                                    size_t(publicKey.size())),
        &EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest is null because Ed25519 hashes internally and needs the one-shot EVP_DigestVerify
    // rather than update calls.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only a return of 1 counts as valid; 0 or a negative error both give false.
    return EVP_DigestVerify(
               ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
               size_t(signature.size()), reinterpret_cast<const unsigned char *>(data.constData()),
               size_t(data.size()))
        == 1;
}

} // namespace ruvo::InstallerSignature
