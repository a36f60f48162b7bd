// The main() of every benchmark: a Qt application object (time zones, locales and string
// conversions may need it), then Google Benchmark. Built with QUENZO_BENCH_GUI it is a
// QGuiApplication, offscreen unless told otherwise, for benchmarks that measure or draw.

#ifdef QUENZO_BENCH_GUI
#include <QGuiApplication>
#else
#include <QCoreApplication>
#endif

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
#ifdef QUENZO_BENCH_GUI
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
