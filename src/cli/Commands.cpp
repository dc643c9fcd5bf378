/*
 * Implements the shared output check: it asks the OutputCheck about a path and reports any problem
 * under the option's name.
 */
#include "cli/CliContext.h"

#include "core/settings/OutputCheck.h"

namespace ruvo::cli {

bool outputAllowed(CliContext &ctx, const OutputCheck &check, const char *option,
                   const QString &path)
{
    const QString problem = check.problem(path);
    if (problem.isEmpty())
        return true;
    ctx.err << option << ": " << problem << "\n";
    return false;
}

} // namespace ruvo::cli
