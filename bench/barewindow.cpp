// The yardstick of start-up: a bare Qt Widgets application showing one small window.

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(100, 22);
    window.show();
    return app.exec();
}
