// Writes a big estimate file for measuring the command line by hand:
//   ruvo_make_estimate 1000000 big.sim
//   /usr/bin/time -v ruvo-smeta-cli totals big.sim >/dev/null
#include "BigEstimate.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool ok = false;
    const int positions = argc == 3 ? QByteArray(argv[1]).toInt(&ok) : 0;
    if (!ok || positions <= 0) {
        std::fprintf(stderr, "usage: ruvo_make_estimate POSITIONS FILE.sim\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[2]);
    QFile::remove(file);
    ruvo::bench::writeBigEstimate(file, positions);
    std::printf("%s: %d rows\n", argv[2], ruvo::bench::bigEstimateRows(positions));
    return 0;
}
