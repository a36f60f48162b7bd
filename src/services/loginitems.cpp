/*
 * Implements the login-item service as one XDG autostart desktop entry named after the bundle
 * identifier. mainApp() builds a single XdgAutostart from the configuration home and the running
 * executable. registerApp() writes the text that desktopEntry() and execValue() build,
 * unregisterApp() deletes it, and status() checks that it is a regular file. Only the folder and
 * executable path are held in memory; the file on disk is the whole record.
 */
#include "loginitems.h"

#include "platform/bundle.h"
#include "platform/userdefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace {

// Qt's answer needs a QCoreApplication. Before one exists, the kernel's /proc/self/exe link is
// resolved instead; canonicalFilePath gives an empty string when it cannot be resolved.
QString runningExecutable()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(u"/proc/self/exe"_s).canonicalFilePath();
}

} // namespace

LoginItemService &LoginItemService::mainApp()
{
    // Resolved once: the folder and the executable do not change while the program runs.
    static XdgAutostart service(XdgAutostart::defaultFolder(), runningExecutable());
    return service;
}

XdgAutostart::XdgAutostart(QString folder, QString executablePath)
    : m_folder(std::move(folder))
    , m_executablePath(std::move(executablePath))
{
}

QString XdgAutostart::defaultFolder()
{
    return QDir::cleanPath(UserDefaults::configHome() + u"/autostart"_s);
}

// Example: /opt/a$b%c becomes "/opt/a\$b%%c" after quoting. The string escape then doubles the
// backslash, giving "/opt/a\\$b%%c" with the quotes kept.
QString XdgAutostart::execValue(const QString &executablePath)
{
    // Inside a quoted argument '"', '`', '$' and '\' take a backslash, and a literal '%'
    // is doubled because field codes are expanded after unquoting.
    QString quoted = u"\""_s;
    for (const QChar c : executablePath) {
        if (c == u'%') {
            quoted += u"%%"_s;
            continue;
        }
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';

    // Readers undo the string escapes first, so they go on top of the quoting.
    QString escaped;
    // The result is never shorter than the quoted text, since each character yields one or two.
    escaped.reserve(quoted.size());
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case u'\\':
            escaped += u"\\\\"_s;
            break;
        case u'\n':
            escaped += u"\\n"_s;
            break;
        case u'\r':
            escaped += u"\\r"_s;
            break;
        case u'\t':
            escaped += u"\\t"_s;
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QByteArray XdgAutostart::desktopEntry(const QString &executablePath)
{
    // Version 1.0: every key here is in it, and every validator in use knows it.
    const QString text = u"[Desktop Entry]\n"
                         u"Type=Application\n"
                         u"Version=1.0\n"
                         u"Name=Quenzo\n"
                         u"Exec="_s
        + execValue(executablePath)
        + u"\n"
          u"Icon="_s
        + QString::fromLatin1(Bundle::identifier)
        + u"\n"
          u"Terminal=false\n"
          u"X-GNOME-Autostart-enabled=true\n"_s;
    // UTF-8 keeps a path with non-ASCII characters intact in the file.
    return text.toUtf8();
}

QString XdgAutostart::entryPath() const
{
    return QDir(m_folder).filePath(QString::fromLatin1(Bundle::identifier) + u".desktop"_s);
}

std::optional<LoginItemService::Failure> XdgAutostart::registerApp()
{
    // mkpath also succeeds when the folder already exists, so registering twice is fine.
    if (!QDir().mkpath(m_folder))
        return Failure{u"cannot create the folder %1"_s.arg(m_folder)};
    const QByteArray text = desktopEntry(m_executablePath);
    // QSaveFile writes to a temporary and renames it on commit, so a failed write leaves any
    // earlier entry as it was.
    QSaveFile file(entryPath());
    // A short write counts as a failure too; without commit() the temporary is discarded.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return Failure{u"cannot write %1: %2"_s.arg(entryPath(), file.errorString())};
    return std::nullopt;
}

std::optional<LoginItemService::Failure> XdgAutostart::unregisterApp()
{
    QFile file(entryPath());
    // exists() follows links, so a dangling symbolic link reads as absent yet can still be
    // removed; it is checked separately. A truly absent entry counts as success.
    if (!QFileInfo(file).exists() && !QFileInfo(file).isSymLink())
        return std::nullopt;
    if (!file.remove())
        return Failure{u"cannot remove %1: %2"_s.arg(entryPath(), file.errorString())};
    return std::nullopt;
}

LoginItemService::Status XdgAutostart::status() const
{
    // isFile() follows links too, so a dangling link or a folder at this path reads as
    // NotRegistered.
    return QFileInfo(entryPath()).isFile() ? Status::Enabled : Status::NotRegistered;
}

QUrl XdgAutostart::settingsUrl()
{
    // The result of mkpath is ignored: the URL is handed out even when the folder could not be
    // made.
    QDir().mkpath(m_folder);
    return QUrl::fromLocalFile(m_folder);
}
