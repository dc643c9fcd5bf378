#pragma once

#include "cli/CliContext.h"

namespace ruvo::cli {

// The one list of commands: --help is printed from it, the man page is made
// from --help, and a test holds README's table to it.
const QList<CliCommand> &commands();

// The usage and every command of the list with its summary.
void printHelp(QTextStream &out);

} // namespace ruvo::cli
