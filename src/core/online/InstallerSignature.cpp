#include "core/online/InstallerSignature.h"

#include <openssl/evp.h>

#include <memory>

namespace ruvo::InstallerSignature {

namespace {

constexpr unsigned char kReleaseKey[32] = {
    0x9f, 0xea, 0xf1, 0x52, 0x84, 0xb3, 0x46, 0xd4, 0x08, 0x17, 0xde, 0x4f, 0x53, 0x3e, 0xb7, 0xb4,
    0xad, 0x5f, 0x1a, 0x32, 0xc9, 0x0d, 0x67, 0xc9, 0x04, 0xbb, 0x11, 0x41, 0x37, 0xc2, 0xe4, 0xca};

constexpr qsizetype kKeySize = 32;
constexpr qsizetype kSignatureSize = 64;

} // namespace

QByteArray releasePublicKey()
{
    return QByteArray(reinterpret_cast<const char *>(kReleaseKey), sizeof kReleaseKey);
}

bool verify(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey)
{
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
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()),
                            reinterpret_cast<const unsigned char *>(data.constData()),
                            size_t(data.size()))
        == 1;
}

} // namespace ruvo::InstallerSignature
