#include "cli/CliContext.h"

namespace ruvo::cli {

int runInit(CliContext &ctx);

const QList<CliCommand> &commands()
{
    static const QList<CliCommand> list = {
        {"init", "init", "create the working folder's folders, settings store and databases",
         runInit},
    };
    return list;
}

} // namespace ruvo::cli
