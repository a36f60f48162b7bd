// The main() of every benchmark: a Qt application object (time zones, locales and string
// conversions may need it), then Google Benchmark. Built with QUENZO_BENCH_GUI it is a
// QGuiApplication, and with QUENZO_BENCH_WIDGETS a QApplication, offscreen unless told
// otherwise, for benchmarks that measure, draw or build widgets.

#if defined(QUENZO_BENCH_WIDGETS)
#include <QApplication>
#elif defined(QUENZO_BENCH_GUI)
#include <QGuiApplication>
#else
#include <QCoreApplication>
#endif

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
#if defined(QUENZO_BENCH_GUI) || defined(QUENZO_BENCH_WIDGETS)
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
#if defined(QUENZO_BENCH_WIDGETS)
    QApplication app(argc, argv);
#elif defined(QUENZO_BENCH_GUI)
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
