/*
 * Names, finds and prunes the program's .deb packages in the working folder, and starts their
 * installation. fileName and versionOf map between a version and "ruvo-smeta_<version>_amd64.deb"
 * through the same isVersion check, so a name is only built or read for text that passes it;
 * previous and tidy rely on both. PackageInstaller picks a command from what is on the path and
 * runs it through a replaceable launcher held in a function-local static.
 */
#include "core/online/UpdatePackages.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace ruvo {

namespace UpdatePackages {

namespace {

const QString kPrefix = QStringLiteral("ruvo-smeta_");
const QString kSuffix = QStringLiteral("_amd64.deb");

// A version as the maker publishes it: digits and dots, perhaps a tail of
// the forms a package version takes. Nothing that could leave the folder.
bool isVersion(const QString &text)
{
    // "7.2.0" and "7.2.0-1" match; "7.2.0/../x" does not, since "/" is in neither part. The ".."
    // test also turns away a tail such as "-a..b", which the character class alone allows.
    static const QRegularExpression version(
        QStringLiteral("^\\d{1,4}(\\.\\d{1,6}){0,3}([-~+][0-9A-Za-z.]{1,20})?$"));
    return version.match(text).hasMatch() && !text.contains(QLatin1String(".."));
}

} // namespace

QString fileName(const QString &version)
{
    const QString v = version.trimmed();
    return isVersion(v) ? kPrefix + v + kSuffix : QString();
}

QString versionOf(const QString &name)
{
    if (!name.startsWith(kPrefix) || !name.endsWith(kSuffix))
        return {};
    // The middle between prefix and suffix: for "ruvo-smeta_7.2.0_amd64.deb" that is 26 minus 11
    // minus 10 = 5 characters, "7.2.0".
    const QString v = name.mid(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    return isVersion(v) ? v : QString();
}

std::optional<QString> previous(const QString &folder, const QString &oldVersion,
                                const QString &running)
{
    const QString name = fileName(oldVersion);
    // No path when the old version is the running one, since there is nothing to go back to.
    if (name.isEmpty() || oldVersion.trimmed() == running.trimmed())
        return std::nullopt;
    const QFileInfo file(QDir(folder).absoluteFilePath(name));
    if (!file.isFile())
        return std::nullopt;
    return file.absoluteFilePath();
}

QStringList tidy(const QString &folder, const QString &running, const QString &oldVersion)
{
    const QDir dir(folder);
    QStringList gone;
    // The installer name of older versions, and downloads that never ended.
    gone << QStringLiteral("update_ruvo_7");
    for (const QString &part : dir.entryList(
             {kPrefix + QStringLiteral("*") + kSuffix + QStringLiteral(".part")}, QDir::Files))
        gone << part;
    QStringList others;
    for (const QFileInfo &f :
         dir.entryInfoList({kPrefix + QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Time)) {
        const QString v = versionOf(f.fileName());
        // Names that fail versionOf are skipped, so they are neither kept as the newest nor
        // removed.
        if (v.isEmpty() || v == running.trimmed() || v == oldVersion.trimmed())
            continue;
        others << f.fileName();
    }
    // Newest first: the first may be a download waiting to be installed.
    if (!others.isEmpty())
        others.removeFirst();
    gone << others;
    QStringList left;
    for (const QString &name : gone) {
        const QString path = dir.absoluteFilePath(name);
        // Missing files are not reported; only a removal that fails lands in the returned list.
        if (QFileInfo::exists(path) && !QFile::remove(path))
            left << path;
    }
    return left;
}

} // namespace UpdatePackages

namespace PackageInstaller {

namespace {

bool startDetached(const Command &c)
{
    // An empty program from commandFor counts as not started, without QProcess being called.
    return !c.program.isEmpty() && QProcess::startDetached(c.program, c.arguments);
}

PackageInstaller::Launcher &launcher()
{
    // Initialised once on first use; setLauncher and resetLauncher assign to this same object.
    static Launcher l = startDetached;
    return l;
}

} // namespace

Command commandFor(const QString &package)
{
    const QString path = QFileInfo(package).absoluteFilePath();
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    const QString apt = QStandardPaths::findExecutable(QStringLiteral("apt-get"));
    if (!pkexec.isEmpty() && !apt.isEmpty())
        // A path with a slash is a file to apt, not a package name; an older
        // version is what a restore installs.
        return {pkexec,
                {apt, QStringLiteral("install"), QStringLiteral("-y"),
                 QStringLiteral("--allow-downgrades"), path}};
    const QString open = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!open.isEmpty())
        return {open, {path}};
    return {};
}

void setLauncher(Launcher l)
{
    launcher() = std::move(l);
}

void resetLauncher()
{
    launcher() = startDetached;
}

Outcome install(const QString &package)
{
    if (!QFileInfo(package).isFile())
        return Outcome::failed(QStringLiteral("Не найден файл пакета «%1»").arg(package));
    const Command c = commandFor(package);
    if (c.program.isEmpty())
        return Outcome::failed(
            QStringLiteral("Не найдена программа установки пакетов. Установите пакет "
                           "командой:\nsudo apt install %1")
                .arg(QFileInfo(package).absoluteFilePath()));
    // A true result means only that the command started, not that the installation succeeded.
    if (!launcher()(c))
        return Outcome::failed(
            QStringLiteral("Не удалось запустить установку пакета «%1»").arg(package),
            c.program + QLatin1Char(' ') + c.arguments.join(QLatin1Char(' ')));
    return Outcome::ok();
}

} // namespace PackageInstaller

} // namespace ruvo
