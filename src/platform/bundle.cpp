/*
 * Finds the running program's info JSON and records whether the program sits in an installed
 * prefix layout. main() builds one Bundle from the current executable on first use. forExecutable
 * picks between two layouts: an executable in a "bin" directory with Info.json under ../share, or
 * Info.json beside the executable. The version accessors read string keys from that JSON, falling
 * back to "0". isInApplicationsFolder uses the recorded prefix to decide whether the program is
 * installed system-wide or for the user.
 */
#include "bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

namespace {

// Returns an empty object when the file cannot be opened, is not JSON, or holds an array at the
// top. Callers then see missing keys rather than an error.
QJsonObject readInfo(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    return document.isObject() ? document.object() : QJsonObject();
}

QString currentExecutable()
{
    // Without an application object there is no applicationFilePath, so the kernel's link to the
    // running binary is resolved instead.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(u"/proc/self/exe"_s).canonicalFilePath();
}

} // namespace

Bundle::Bundle(QJsonObject info, std::optional<QString> installedPath)
    : m_info(std::move(info))
    , m_installedPath(std::move(installedPath))
{
}

const Bundle &Bundle::main()
{
    // A function-local static is built once, on the first call, with thread-safe initialisation.
    // Later changes to the file on disk are not seen.
    static const Bundle bundle = forExecutable(currentExecutable());
    return bundle;
}

Bundle Bundle::forExecutable(const QString &executablePath)
{
    Bundle bundle;
    const QFileInfo executable(executablePath);
    const QDir binDir = executable.absoluteDir();
    const QString installedInfo = QDir(binDir.absolutePath() + u"/../share/quenzo"_s).absoluteFilePath(u"Info.json"_s);
    // Both tests must pass. For /usr/bin/x with the share file present, the installed path becomes
    // /usr. A build directory named bin without that file falls to the flat layout, and
    // m_installedPath stays empty.
    if (binDir.dirName() == u"bin"_s && QFileInfo::exists(installedInfo)) {
        // cleanPath folds "/usr/bin/.." into "/usr", which is the form the prefix checks compare
        // against.
        bundle.m_installedPath = QDir::cleanPath(binDir.absolutePath() + u"/.."_s);
        bundle.m_info = readInfo(installedInfo);
    } else {
        bundle.m_info = readInfo(binDir.absoluteFilePath(u"Info.json"_s));
    }
    return bundle;
}

std::optional<QString> Bundle::infoString(const QString &key) const
{
    // A missing key yields an undefined value, so a missing key and a non-string value both give
    // nullopt.
    const QJsonValue value = m_info.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

QString Bundle::version() const
{
    return infoString(u"CFBundleShortVersionString"_s).value_or(u"0"_s);
}

QString Bundle::buildNumber() const
{
    return infoString(u"CFBundleVersion"_s).value_or(u"0"_s);
}

bool Bundle::isInApplicationsFolder() const
{
    return isInApplicationsFolder(QDir::homePath());
}

bool Bundle::isInApplicationsFolder(const QString &home) const
{
    // Only the installed layout can count; a flat layout never does.
    if (!m_installedPath)
        return false;
    // The prefix is the folder itself: /usr of /usr/bin/quenzo lies in /usr/ as much as /usr/local does.
    const QString folder = *m_installedPath + u'/';
    if (folder.startsWith(u"/usr/"_s) || folder.startsWith(u"/opt/"_s))
        return true;
    // ~/.local is where a user installs programs for themselves, as ~/Applications elsewhere.
    return !home.isEmpty() && folder.startsWith(QDir::cleanPath(home) + u"/.local/"_s);
}
