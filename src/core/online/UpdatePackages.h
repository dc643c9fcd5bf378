#pragma once

#include "office/Outcome.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace ruvo {

// The program's packages in the working folder. A downloaded update is kept
// as "ruvo-smeta_<version>_amd64.deb" until it is installed and after: the
// package of the version that ran before the last installation ("OldVer") is
// what "Восстановить предыдущую версию" installs again.
namespace UpdatePackages {

// "ruvo-smeta_7.2.0_amd64.deb"; empty for a text that is no version.
QString fileName(const QString &version);
// The version a package name carries, or empty.
QString versionOf(const QString &fileName);

// The kept package of `oldVersion`, when it is another version than the
// running one and lies in `folder`.
std::optional<QString> previous(const QString &folder, const QString &oldVersion,
                                const QString &running);

// At start: removes unfinished downloads, the installer name of older
// versions and packages no longer of use. Kept: the running version's
// package, the previous one (`oldVersion`) and the newest other one (a
// download not installed yet). Returns what could not be removed.
QStringList tidy(const QString &folder, const QString &running, const QString &oldVersion);

} // namespace UpdatePackages

// Hands a package to the system's package installer. Nothing here waits for
// the installation: the program closes and the installer runs on.
namespace PackageInstaller {

struct Command
{
    QString program;
    QStringList arguments;

    bool operator==(const Command &) const = default;
};

// With pkexec and apt-get on the path: pkexec apt-get install of the file
// (an older version too); otherwise the desktop's installer opens it
// (xdg-open). Empty program when neither is there.
Command commandFor(const QString &package);

// Starts a command without waiting for it; true when it started. Tests
// replace it so that nothing is installed.
using Launcher = std::function<bool(const Command &)>;
void setLauncher(Launcher launcher);
void resetLauncher();

// Starts the installation of `package`: a missing file or a command that
// does not start is a failed outcome with a Russian message.
Outcome install(const QString &package);

} // namespace PackageInstaller

} // namespace ruvo
