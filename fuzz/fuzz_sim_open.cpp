// Opening an estimate file (.sim) the way the window and the command line do:
// the file is checked, copied over the working copy and read, then the
// totals are computed. A damaged file may only be refused with a message.
#include "FuzzFolder.h"

#include "core/app/EstimateSession.h"
#include "core/common/WorkPaths.h"
#include "core/data/Databases.h"

#include <QDir>
#include <cstdint>
#include <memory>

namespace {

struct Working
{
    Working() : paths(ruvo::fuzz::folder().filePath(QStringLiteral("work")))
    {
        QDir().mkpath(paths.root());
        if (!paths.ensureFolders())
            std::abort();
        module = std::make_unique<ruvo::Databases>(paths);
        session = std::make_unique<ruvo::EstimateSession>(module.get());
    }
    ruvo::WorkPaths paths;
    std::unique_ptr<ruvo::Databases> module;
    std::unique_ptr<ruvo::EstimateSession> session;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Working working;
    const QString path
        = ruvo::fuzz::writeInput(QStringLiteral("in.sim"),
                                 QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const ruvo::Outcome opened = working.session->open(path, ruvo::DocumentParams());
    if (opened.succeeded())
        working.session->document();
    return 0;
}
