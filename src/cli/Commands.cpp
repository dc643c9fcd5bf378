#include "cli/CliContext.h"

namespace ruvo::cli {

int runInit(CliContext &ctx);
int runWords(CliContext &ctx);

const QList<CliCommand> &commands()
{
    static const QList<CliCommand> list = {
        {"init", "init", "create the working folder's folders, settings store and databases",
         runInit},
        {"words", "words AMOUNT [--currency CODE]",
         "the amount in words; CODE is rub (default), dol, grn, br or tenge", runWords},
    };
    return list;
}

} // namespace ruvo::cli
