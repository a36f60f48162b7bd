#include "platform/bundle.h"

#include <QCoreApplication>
#include <QStringList>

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

    // The score model and the menu-bar shell start here once they exist.
    return 0;
}
