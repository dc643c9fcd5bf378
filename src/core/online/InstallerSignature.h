#pragma once

#include <QByteArray>

namespace ruvo {

// Ed25519 signatures of the update installer. The maker signs the package
// with the release key kept off the source tree and publishes the 64-byte
// signature beside it (README, "Signing a release").
namespace InstallerSignature {

// The raw 32-byte public half of the release key, compiled in (the CMake
// option RUVO_RELEASE_PUBLIC_KEY) so that a server or a settings file cannot
// swap it.
QByteArray releasePublicKey();

// True only when signature is a valid signature of data by publicKey.
bool verify(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey);

} // namespace InstallerSignature
} // namespace ruvo
