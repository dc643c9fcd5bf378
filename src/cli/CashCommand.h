#pragma once

#include "cli/CliContext.h"
#include "core/cash/CashEntry.h"

#include <QHash>
#include <optional>

namespace ruvo {
class Databases;
class WorkPaths;
} // namespace ruvo

namespace ruvo::cli {

// The party and period options shared by `cash` and `cash-report`.
struct CashOptions
{
    CashFilter filter;
    QHash<QString, QString> extra; // the command's own options
};

std::optional<CashOptions> readCashOptions(CliContext &ctx, const char *command,
                                           const QStringList &extra);
// False, with the reason written, when `paths` is no working folder yet.
bool isWorkFolder(CliContext &ctx, const WorkPaths &paths);
// The working folder's main cash book (the setting "Cashbook"); empty
// without a settings store.
QString cashBookFile(const WorkPaths &paths);
// Opens the working folder's main cash book (the setting "Cashbook"); false
// with the reason written when there is none.
bool openCashBook(CliContext &ctx, Databases &module);

} // namespace ruvo::cli
