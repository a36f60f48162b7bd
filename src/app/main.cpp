#include "app/appdelegate.h"
#include "platform/bundle.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();

    if (arguments.contains(u"--version"_s)) {
        const Bundle &bundle = Bundle::main();
        const QString line = u"Quenzo "_s + bundle.version() + u" ("_s + bundle.buildNumber() + u")\n"_s;
        std::fputs(line.toUtf8().constData(), stdout);
        return 0;
    }

    // The whole argument only: "--balldontlie=..." does not count.
    AppDelegate delegate(arguments.contains(u"--balldontlie"_s));
    QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });
    return app.exec();
}
