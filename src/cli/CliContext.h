#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace ruvo {
class OutputCheck;
}

namespace ruvo::cli {

// Exit codes: 0 done, 1 bad input or a failed operation, 2 wrong usage.
enum ExitCode { Ok = 0, BadInput = 1, Usage = 2 };

struct CliContext
{
    QString workdir; // absolute
    QStringList args; // arguments after the command name
    QTextStream &out;
    QTextStream &err;
};

// One command of the tool: its name, a one-line usage and its function.
struct CliCommand
{
    const char *name;
    const char *usage;
    const char *summary;
    int (*run)(CliContext &ctx);
};

// False, with the refusal written, when the output `path` given as `option`
// would replace what `check` keeps; true for an empty path.
bool outputAllowed(CliContext &ctx, const OutputCheck &check, const char *option,
                   const QString &path);

} // namespace ruvo::cli
