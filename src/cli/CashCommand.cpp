/*
 * Implements the `cash` command and the helpers that `cash-report` shares with it. readCashOptions
 * turns name–value pairs into a CashFilter plus the command's own options. isWorkFolder and
 * cashBookFile read the working folder's settings file, and openCashBook points a Databases module
 * at the configured book. runCash checks the folder and takes the instance lock unless the folder
 * is read-only. It then opens the book and prints each filtered entry as one JSON line, followed
 * by a totals line. Failures are written to ctx.err and return Usage or BadInput.
 */
#include "cli/CliContext.h"

#include "cli/CashCommand.h"
#include "core/app/InstanceLock.h"
#include "core/app/OnlineSettings.h"
#include "core/cash/CashBook.h"
#include "core/common/DateText.h"
#include "core/common/MoneyText.h"
#include "core/data/Databases.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"
#include "office/Error.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace ruvo::cli {

namespace {

QString line(const QJsonObject &o)
{
    // Compact output keeps each object on a single line, giving one JSON object per output line.
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

std::optional<CashOptions> readCashOptions(CliContext &ctx, const char *command,
                                           const QStringList &extra)
{
    CashOptions o;
    const QStringList &a = ctx.args;
    for (int i = 0; i < a.size(); ++i) {
        const QString &name = a.at(i);
        // Every argument is read as a name followed by its value. For example, "--customer X
        // --from" is refused at "--from" because nothing follows it.
        if (i + 1 >= a.size()) {
            ctx.err << command << ": " << name << " needs a value\n";
            return std::nullopt;
        }
        // The pre-increment consumes the value, so the loop resumes at the next name.
        const QString value = a.at(++i);
        if (name == u"--customer") {
            o.filter.customer = value;
        } else if (name == u"--object") {
            o.filter.object = value;
        } else if (name == u"--from" || name == u"--to") {
            const QDate d = parseShortDate(value);
            if (!d.isValid()) {
                ctx.err << command << ": " << name << " wants DD.MM.YYYY, not " << value << "\n";
                return std::nullopt;
            }
            (name == u"--from" ? o.filter.from : o.filter.to) = d;
        } else if (extra.contains(name)) {
            o.extra.insert(name, value);
        } else {
            ctx.err << command << ": unknown argument " << name << "\n";
            return std::nullopt;
        }
    }
    return o;
}

QString cashBookFile(const WorkPaths &paths)
{
    // Without a settings file there is nothing to read, and the result is empty rather than the
    // fallback path.
    if (!QFileInfo::exists(paths.iniFile()))
        return {};
    IniFile ini(paths.iniFile());
    // When the setting is absent, readOr is given the working folder's default cash database as
    // the fallback.
    return settings::cashbookFile.readOr(ini, paths.cashDb());
}

bool isWorkFolder(CliContext &ctx, const WorkPaths &paths)
{
    if (QFileInfo::exists(paths.iniFile()))
        return true;
    ctx.err << "Нет рабочей папки в " << paths.root() << " (сначала: ruvo-smeta-cli init)\n";
    return false;
}

bool openCashBook(CliContext &ctx, Databases &module)
{
    const WorkPaths &paths = module.paths();
    if (!isWorkFolder(ctx, paths))
        return false;
    IniFile ini(paths.iniFile());
    const QString file = settings::cashbookFile.readOr(ini, paths.cashDb());
    if (!QFileInfo::exists(file)) {
        ctx.err << "Нет кассовой книги " << file << "\n";
        return false;
    }
    // The user id from the online settings is given as the cash password before the book file is
    // set.
    module.setCashPassword(OnlineSettings::read(ini).userId);
    module.setCashbookFile(file);
    // The upgrade runs on each open through this function, so `cash` and `cash-report` both read
    // upgraded tables.
    CashBook(module.cashBook().db()).upgrade();
    return true;
}

// The entries of the cash book as JSON lines and their totals, as the
// window's totals row and overall balance show them.
int runCash(CliContext &ctx)
{
    // An empty extra list means `cash` accepts only the shared party and period options.
    const auto options = readCashOptions(ctx, "cash", {});
    if (!options)
        return Usage;
    // Opening decrypts the book and brings its tables up to date.
    const WorkPaths paths(ctx.workdir);
    if (!isWorkFolder(ctx, paths))
        return BadInput;
    // Only reads the working folder: a read-only one needs no lock.
    InstanceLock lock(paths);
    // A failed lock is tolerated only on a read-only folder; otherwise the refusal is reported and
    // nothing is read.
    if (!lock.tryLock() && !lock.folderReadOnly()) {
        ctx.err << lock.refusalText() << "\n";
        return BadInput;
    }
    try {
        Databases module(paths);
        if (!openCashBook(ctx, module))
            return BadInput;
        CashBook book(module.cashBook().db());
        const QList<CashEntry> entries = book.entries(options->filter);
        const CashTotals t = computeTotals(entries);
        // Only the customer and object reach the balance, so the period options do not narrow it.
        const double balance
            = book.overallBalance(options->filter.customer, options->filter.object);
        // The check comes before any line is printed, so an overflow produces no partial listing.
        if (t.tooLarge() || !std::isfinite(balance)) {
            ctx.err << QString::fromUtf16(CashTotals::tooLargeText) << "\n";
            return BadInput;
        }
        for (const CashEntry &e : entries) {
            QJsonObject o {
                {QStringLiteral("id"), e.id},         {QStringLiteral("date"), e.date},
                {QStringLiteral("note"), e.note},     {QStringLiteral("customer"), e.customer},
                {QStringLiteral("object"), e.object}, {QStringLiteral("receipts"), e.receiptKey}};
            // One key is added per amount column, kCashAmountCount in all. These are raw doubles,
            // while the totals line goes through Money::json.
            for (int i = 0; i < kCashAmountCount; ++i)
                o.insert(cashAmountColumn(CashAmount(i)), e.amounts[size_t(i)]);
            ctx.out << line(o) << "\n";
        }
        ctx.out << line(
            {{QStringLiteral("totals"),
              QJsonObject {{QStringLiteral("income"), Money::json(t.amount(CashAmount::Income))},
                           {QStringLiteral("expenses"), Money::json(t.expenses())},
                           {QStringLiteral("remainder"), Money::json(t.remainder())},
                           {QStringLiteral("profit"), Money::json(t.profit())},
                           {QStringLiteral("balance"), Money::json(balance)}}}})
                << "\n";
        // Reached only after all output is written; the early returns and the catch skip it.
        module.closeAll();
    } catch (const Error &e) {
        // An Error from opening or reading the book becomes its message and BadInput.
        ctx.err << e.message() << "\n";
        return BadInput;
    }
    return Ok;
}

} // namespace ruvo::cli
