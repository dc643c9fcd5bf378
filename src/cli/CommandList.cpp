/*
 * Holds the command-line tool's single table of commands and prints the help text from it. Each
 * entry pairs a command name, a usage line and a summary with the function that runs it. The run
 * functions are only declared here and are defined in the command files, so this table is the one
 * place that ties a name to its code. The list is built once, on the first call, and dispatch and
 * --help both read it in the same order. printHelp lines the summaries up in one column after the
 * usages.
 */
#include "cli/CommandList.h"

#include "Version.h"

namespace ruvo::cli {

// Each of these is defined in its own command file and returns an ExitCode value; the table below
// refers to them by address.
int runExport(CliContext &ctx);
int runInit(CliContext &ctx);
int runWords(CliContext &ctx);
int runRates(CliContext &ctx);
int runTotals(CliContext &ctx);
int runSheetRecalc(CliContext &ctx);
int runParties(CliContext &ctx);
int runMaterials(CliContext &ctx);
int runFindDocuments(CliContext &ctx);
int runImport(CliContext &ctx);
int runRooms(CliContext &ctx);
int runCash(CliContext &ctx);
int runCashReport(CliContext &ctx);
int runStock(CliContext &ctx);
int runInvoice(CliContext &ctx);
int runContract(CliContext &ctx);
int runUpdateCheck(CliContext &ctx);
int runRemoteRates(CliContext &ctx);

// Returns the same list object on every call. The function-local static is built on first use,
// which C++ makes thread-safe, and lives until exit.
const QList<CliCommand> &commands()
{
    // The order of these entries is the order --help prints them. Usages and summaries are UTF-8
    // literals, and some summaries hold Cyrillic text that printHelp decodes with fromUtf8.
    static const QList<CliCommand> list = {
        {"init", "init", "create the working folder's folders, settings store and databases",
         runInit},
        {"export",
         "export FILE.sim --out OUT.xlsx [--pdf OUT.pdf] [--brigade] [FILE.sim --out ...]... "
         "[--warm]",
         "export the file's document by its stored kind and template to xlsx (and PDF); JSON with "
         "the paths and the total, a line per file; --warm converts the PDFs of many files in one "
         "LibreOffice run",
         runExport},
        {"rates", "rates [--catalogue 1|2] [--filter WORD] [--currency CODE]",
         "the rows of a rate catalogue as JSON lines (number, name, unit, price, kind)", runRates},
        {"materials", "materials [--list 1|2|3] [--filter WORD]",
         "the rows of a materials list as JSON lines (kind, number, name, unit, price)",
         runMaterials},
        {"import",
         "import FILE --into rates|materials [--catalogue 1|2] [--brigade] [--list 1|2|3] "
         "[--currency CODE]",
         "replace a rate catalogue (with its resources) or a materials list by a spreadsheet "
         "file (.xlsx, .xls, .ods, .csv) below its \"Цена\" header; JSON with the kinds, "
         "sub-kinds, rates, resources, materials, groups and sub-groups read",
         runImport},
        {"totals", "totals FILE.sim [--brigade]",
         "the totals of an estimate file as JSON: works, materials, total, VAT, the total in "
         "words and the rows; --brigade: the brigade view's works, income and rows with price, "
         "k and sum",
         runTotals},
        {"sheet-recalc", "sheet-recalc IN --out OUT.xlsx [--pdf OUT.pdf]",
         "read a workbook (.xlsx, .xlsm, .xls), recalculate what can be and write it as the "
         "export does, and print it to PDF with --pdf; JSON with the sheets, cells, formulas, "
         "formulas computed, kept with the file's value or left without a value, and the time",
         runSheetRecalc},
        {"parties", "parties", "the customers with their objects and the contractors as JSON lines",
         runParties},
        {"find-documents", "find-documents CUSTOMER [OBJECT]",
         "the estimate files in the customer's folder as JSON lines (path, modification date); "
         "a customer without an address has one folder per object, OBJECT's first; nothing when "
         "the customer's folder does not exist",
         runFindDocuments},
        {"rooms", "rooms FILE",
         "the room schemes of an estimate (.sim) or a scheme file (.schm) as JSON lines: name, "
         "floor and wall area, perimeters at the ceiling and the floor, slopes, window and "
         "plasterboard area",
         runRooms},
        {"words", "words AMOUNT [--currency CODE]",
         "the amount in words; CODE is rub (default), dol, grn, br or tenge", runWords},
        {"cash", "cash [--customer NAME] [--object NAME] [--from DD.MM.YYYY] [--to DD.MM.YYYY]",
         "the cash book's entries as JSON lines, then a line with the totals: income, expenses, "
         "remainder, profit (own pay) and the overall balance of the customer and object",
         runCash},
        {"cash-report",
         "cash-report --customer NAME --object NAME [--from DD.MM.YYYY] [--to DD.MM.YYYY] --out "
         "X.xlsx [--pdf X.pdf] [--receipts CURRENCY]",
         "the report \"Движение средств\" of those entries from the template in Sh, with the "
         "receipt lines when --receipts names the currency (\"Рубль РФ\" …); JSON with the "
         "paths, rows and totals",
         runCashReport},
        {"stock", "stock",
         "the warehouse stock as JSON lines: name, unit, quantity, price, sum (quantity times "
         "price), limit and below_limit",
         runStock},
        {"invoice",
         "invoice FILE.sim --out X.xlsx [--pdf X.pdf] [--number N] [--date DD.MM.YYYY] [--vat "
         "RATE] [--vat-mode added|included|none]",
         "the invoice for the document's total from the template in Sh, seller and buyer from "
         "the document's contractor and customer in the registry; JSON with the paths, the "
         "amount, the VAT and the words",
         runInvoice},
        {"contract",
         "contract FILE.sim [--template T.docx] --out X.docx [--pdf X.pdf] [--advance PERCENT]",
         "the contract of the document from a template (.docx, .doc, .rtf, .txt); JSON with the "
         "paths and the placeholders left unfilled",
         runContract},
        {"update-check", "update-check",
         "asks the server of the setting WebServer (section Online) for the published version; "
         "JSON with the current version, the server's version and newer (true when they "
         "differ), or the error (exit code 1)",
         runUpdateCheck},
        {"remote-rates", "remote-rates [--filter WORD]",
         "the rows of the user's rate catalogue on the server of the settings of section Online "
         "as JSON lines (number, name, unit, price, kind)",
         runRemoteRates},
    };
    return list;
}

// Writes the header first, then one line per command from commands(), so a command added to the
// list appears here with no further change.
void printHelp(QTextStream &out)
{
    // RUVO_VERSION must expand to a string literal, because it is joined to the literals beside it
    // at compile time.
    out << "ruvo-smeta-cli " RUVO_VERSION " - Руво-Смета from the command line\n\n"
        << "Usage: ruvo-smeta-cli [--workdir DIR] COMMAND [ARGS...]\n"
        << "       ruvo-smeta-cli --version | --help\n\n"
        << "The working folder is DIR, or the current directory.\n"
        << "Output meant for programs is JSON on standard output; errors go to standard\n"
        << "error with exit code 1 (bad input) or 2 (usage).\n\n"
        << "Commands:\n";
    // A usage too long for its column gets the summary on the next line.
    for (const CliCommand &c : commands()) {
        // The usage is decoded once, so the padding below counts characters rather than bytes.
        const QString usage = QString::fromUtf8(c.usage);
        out << "  " << usage;
        // Example: "init" has 4 characters, so 30 spaces follow it and its summary starts at
        // column 36 (two leading spaces plus 34). A usage of 34 or more characters, such as
        // export's, ends its line instead, and the summary starts after 36 spaces on the next
        // line, which is the same column.
        if (usage.size() < 34)
            out << QString(34 - usage.size(), u' ');
        else
            out << "\n" << QString(36, u' ');
        // The summary is not wrapped, so a long summary stays on a single line.
        out << QString::fromUtf8(c.summary) << "\n";
    }
}

} // namespace ruvo::cli
