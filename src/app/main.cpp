#include "app/appdelegate.h"
#include "app/commandline.h"
#include "app/windowsystem.h"
#include "platform/bundle.h"
#include "platform/instancelock.h"
#include "platform/log.h"
#include "platform/userdefaults.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    // Before the application object, which needs a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (const std::optional<QString> answer = CommandLine::immediateAnswer(arguments, Bundle::main())) {
        std::fputs(answer->toUtf8().constData(), stdout);
        return 0;
    }
    // A start that cannot show itself ends here, before the lock below writes anything.
    if (const std::optional<QByteArray> platform = WindowSystem::platformFor(QProcessEnvironment::systemEnvironment()))
        qputenv("QT_QPA_PLATFORM", *platform);
    if (!WindowSystem::reachesDisplay(argc, argv))
        return 1;

    // Two copies would each rewrite the settings over the other's and stack their status
    // items; the second leaves before it touches either. The lock lives until main returns.
    const InstanceLock lock = InstanceLock::acquire(InstanceLock::runtimeFolder(), UserDefaults::standardFolder());
    if (lock.outcome() == InstanceLock::Outcome::HeldElsewhere) {
        Log::notice("another copy is already running (%{public}s); exiting", lock.path());
        return 0;
    }
    if (lock.outcome() == InstanceLock::Outcome::Unavailable)
        Log::debug("no one-copy lock (%{public}s): %{public}s", lock.path(), lock.reason());

    QApplication app(argc, argv);
    // The name people know it by, for assistive tools; the executable's stays the program's.
    QGuiApplication::setApplicationDisplayName(u"Quenzo"_s);
    // An accessory: no main window, and no window of ours (the popover above all) ends the run when closed.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt has taken its own arguments (-platform, -style, ...) out of these.
    const CommandLine::Options options = CommandLine::options(QCoreApplication::arguments());
    for (const QString &ignored : options.ignored)
        std::fputs((CommandLine::ignoredWarning(ignored) + u'\n').toUtf8().constData(), stderr);

    AppDelegate delegate(options.balldontlie);
    // Launching has finished once the application object is up. Started here rather than from
    // the event loop, the status item is on the screen before the loop's first round of work.
    delegate.applicationDidFinishLaunching();
    return app.exec();
}
