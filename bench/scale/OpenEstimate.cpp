// Opens an estimate file in the main window as a user does, and quits once
// the window shows it: the whole-process reference for `totals` of the same
// file in the same working folder.
//   ruvo_make_estimate 1000000 big.sim
//   QT_QPA_PLATFORM=offscreen /usr/bin/time -f "%M KB %e s" ruvo_open_estimate WORK big.sim
//   /usr/bin/time -f "%M KB %e s" ruvo-smeta-cli --workdir WORK totals big.sim
#include "core/app/EstimateSession.h"
#include "core/common/WorkPaths.h"
#include "core/data/Databases.h"
#include "ui/app/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: ruvo_open_estimate WORKDIR FILE.sim\n");
        return 2;
    }
    const ruvo::WorkPaths paths(QString::fromLocal8Bit(argv[1]));
    ruvo::Databases databases(paths);
    ruvo::EstimateSession session(&databases);
    ruvo::MainWindow window(paths, session);
    window.resize(1300, 900);
    window.show();
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    const bool opened = window.openFile(QString::fromLocal8Bit(argv[2]));
    QApplication::processEvents();
    std::printf("%s: %d rows shown in %.2f s\n", opened ? "opened" : "not opened",
                session.grid().rowCount(), double(timer.nsecsElapsed()) / 1e9);
    return opened ? 0 : 1;
}
