// The measure of the command line's fixed cost (bench/run_cli.sh): a Qt Core
// program that starts its application object, writes one line and ends.
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::puts("trivial");
    return 0;
}
