/*
 * Implements the invoice and contract commands, which fill a document from an estimate file,
 * optionally print it to PDF, and report the paths and figures as one JSON line. Both commands
 * parse their options with readOptions and check output paths with outputsAllowed. Both open the
 * estimate through openDocument, which takes the working-folder lock, reads the settings, writes
 * missing templates and opens the file in a scratch folder. Seller, buyer and contract parties are
 * then looked up in the registry opened read only by openRegistry; when that registry cannot be
 * opened, the document keeps the estimate's own names. makePdf converts a written file through a
 * scratch folder.
 */
#include "cli/CliContext.h"

#include "core/app/AppSettings.h"
#include "core/app/EstimateSession.h"
#include "core/app/InstanceLock.h"
#include "core/coefficients/VatRate.h"
#include "core/common/DateText.h"
#include "core/common/MoneyText.h"
#include "core/common/NumberText.h"
#include "core/common/ScratchFolder.h"
#include "core/common/WorkPaths.h"
#include "core/data/Databases.h"
#include "core/data/SqliteDatabase.h"
#include "core/output/Contract.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/Invoice.h"
#include "core/output/Ks2ActData.h"
#include "core/parties/Ks2Parties.h"
#include "core/settings/IniFile.h"
#include "core/settings/OutputCheck.h"
#include "office/DocumentConverter.h"
#include "office/Error.h"
#include "office/FileWrite.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>
#include <optional>

namespace ruvo::cli {

namespace {

// The options of a command: the first plain argument is the file, every
// "--name" takes the next argument. Nullopt (with the reason said) for an
// unknown option or one without its value.
std::optional<QMap<QString, QString>> readOptions(CliContext &ctx, const char *command,
                                                  const QStringList &known)
{
    // The file is stored under the empty key, and each option is stored under its name, dashes
    // included.
    QMap<QString, QString> o;
    for (int i = 0; i < ctx.args.size(); ++i) {
        const QString &a = ctx.args.at(i);
        if (!a.startsWith(u"--")) {
            // A second plain argument is refused.
            if (o.contains(QString())) {
                ctx.err << command << ": unexpected argument " << a << "\n";
                return std::nullopt;
            }
            o.insert(QString(), a);
            continue;
        }
        // An option not in known, or a known option in last place with no value, ends parsing with
        // a usage message.
        if (!known.contains(a) || i + 1 >= ctx.args.size()) {
            ctx.err << command << ": " << a
                    << (known.contains(a) ? " needs a value\n" : " is not an option\n");
            return std::nullopt;
        }
        // A repeated option overwrites its earlier value.
        o.insert(a, ctx.args.at(++i));
    }
    // Every command needs the file and --out; all other options are optional.
    if (!o.contains(QString()) || !o.contains(QStringLiteral("--out"))) {
        ctx.err << command << ": FILE.sim and --out are needed\n";
        return std::nullopt;
    }
    return o;
}

// The working folder with its templates written, and the document opened
// in a scratch copy, as the export opens it.
struct Opened
{
    // Only paths is set here; openDocument fills the other members in order.
    explicit Opened(const QString &workdir) : paths(workdir) { }

    WorkPaths paths;
    // Members are destroyed in reverse order of declaration: the session goes first, then its
    // databases and the scratch folder, and the lock goes after them.
    std::unique_ptr<InstanceLock> lock;
    StartupSettings settings;
    ScratchFolder scratch;
    std::unique_ptr<WorkPaths> scratchPaths;
    std::unique_ptr<Databases> module;
    std::unique_ptr<EstimateSession> session;
};

std::unique_ptr<Opened> openDocument(CliContext &ctx, const QString &file)
{
    // The object is kept on the heap, so members that refer to one another keep their addresses
    // when the unique_ptr is returned.
    auto o = std::make_unique<Opened>(ctx.workdir);
    // The templates are written into the working folder, which the window
    // may be using.
    o->lock = std::make_unique<InstanceLock>(o->paths);
    // Each failure below is reported here and gives nullptr, which callers turn into BadInput.
    if (!o->lock->tryLock()) {
        ctx.err << o->lock->refusalText() << "\n";
        return nullptr;
    }
    if (QFileInfo::exists(o->paths.iniFile())) {
        IniFile ini(o->paths.iniFile());
        o->settings = AppSettings::readStartup(ini, o->paths);
    }
    QString error;
    DocumentTemplates::writeMissingTemplates(o->paths.sh(), &error);
    if (!error.isEmpty())
        ctx.err << error << "\n";
    if (!o->scratch.isValid()) {
        ctx.err << "Не удалось создать временную папку: " << o->scratch.errorString() << "\n";
        return nullptr;
    }
    o->scratchPaths = std::make_unique<WorkPaths>(o->scratch.path());
    o->scratchPaths->ensureFolders();
    o->module = std::make_unique<Databases>(*o->scratchPaths);
    o->session = std::make_unique<EstimateSession>(o->module.get());
    o->session->setWordListFolder(o->paths.sh());
    const Outcome opened = o->session->open(file, DocumentParams());
    if (opened.status() != Outcome::Status::Ok) {
        ctx.err << opened.message() << "\n";
        return nullptr;
    }
    // A total too large for the totals is refused before any document is filled.
    if (o->session->totals().tooLarge()) {
        ctx.err << QString::fromUtf16(TotalsResult::tooLargeText) << "\n";
        return nullptr;
    }
    return o;
}

// The registry of the working folder, read only: the window may be using it.
struct Registry
{
    SqliteDatabase people;
    SqliteDatabase cash;
    bool open = false;
};

// Both the parties database and the default cash database must exist. A missing one is reported
// like a failed open and leaves open false, so the caller goes on without lookups.
void openRegistry(CliContext &ctx, const WorkPaths &paths, Registry &r)
{
    try {
        if (!QFileInfo::exists(paths.partiesDb()) || !QFileInfo::exists(paths.cashDb()))
            throw Error(ErrorCode::Storage, QStringLiteral("нет базы в ") + paths.sp());
        r.people.openReadOnly(paths.partiesDb());
        r.cash.openReadOnly(paths.cashDb());
        r.open = true;
    } catch (const Error &e) {
        ctx.err << "Реестр заказчиков и подрядчиков не прочитан: " << e.message() << "\n";
    }
}

// Returns an empty string on success; on failure it returns the converter's error, or a generic
// text when there is none. Errors thrown by the copy reach the callers' catch blocks.
QString makePdf(const QString &source, const QString &pdf)
{
    ScratchFolder dir;
    const office::ConversionResult c = office::DocumentConverter::sheetToPdf(source, dir.path());
    if (c.status != office::ConversionResult::Status::Ok)
        return c.errorText.isEmpty() ? QStringLiteral("PDF не создан") : c.errorText;
    copyFileAtomically(c.outputPath, pdf);
    return QString();
}

// An empty path stays empty, so an absent option stays absent instead of becoming a path in the
// current directory.
QString absolute(const QString &path)
{
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

// False, with the refusal written, when the output `out` (--out, or the
// name the document is written under) or --pdf would replace the document,
// `kept` or a file the working folder lives on.
bool outputsAllowed(CliContext &ctx, const QMap<QString, QString> &o, const QString &out,
                    const std::pair<QString, QString> &kept = {})
{
    // Each call builds a fresh check that keeps the estimate file and, for the contract, its
    // template as well.
    OutputCheck check {WorkPaths(ctx.workdir)};
    check.keep(absolute(o.value(QString())), QStringLiteral("файл сметы"));
    check.keep(kept.first, kept.second);
    // keep changes check here, so --pdf is tested with the document output also kept and cannot
    // overwrite it.
    return outputAllowed(ctx, check, "--out", out)
        && outputAllowed(ctx, check.keep(out, QStringLiteral("документ --out")), "--pdf",
                         absolute(o.value(QStringLiteral("--pdf"))));
}

} // namespace

// The invoice for the document's total, seller and buyer from its
// contractor and customer in the working folder's registry.
int runInvoice(CliContext &ctx)
{
    const auto o = readOptions(ctx, "invoice",
                               {QStringLiteral("--out"), QStringLiteral("--pdf"),
                                QStringLiteral("--number"), QStringLiteral("--date"),
                                QStringLiteral("--vat"), QStringLiteral("--vat-mode")});
    if (!o)
        return Usage;
    // The VAT mode defaults to included when a rate is given and to none otherwise. Example: --vat
    // 20 alone means included at 20 percent; with neither option, the mode is none at the default
    // rate.
    const QString mode = o->value(QStringLiteral("--vat-mode"),
                                  o->contains(QStringLiteral("--vat")) ? QStringLiteral("included")
                                                                       : QStringLiteral("none"));
    if (mode != u"added" && mode != u"included" && mode != u"none") {
        ctx.err << "invoice: --vat-mode is added, included or none\n";
        return Usage;
    }
    bool rateOk = true;
    // A comma is accepted as the decimal separator, so "12,5" becomes 12.5.
    const double rate = o->contains(QStringLiteral("--vat"))
        ? o->value(QStringLiteral("--vat")).replace(u',', u'.').toDouble(&rateOk)
        : VatRate::defaultPercent();
    const QDate date = o->contains(QStringLiteral("--date"))
        ? parseShortDate(o->value(QStringLiteral("--date")))
        : QDate();
    // A bad --vat or --date is a usage error, reported before any file is touched.
    if (!rateOk || (o->contains(QStringLiteral("--date")) && !date.isValid())) {
        ctx.err << "invoice: --vat takes a number, --date DD.MM.YYYY\n";
        return Usage;
    }
    // Outputs are checked before the document is opened and the lock is taken.
    if (!outputsAllowed(ctx, *o, absolute(o->value(QStringLiteral("--out")))))
        return BadInput;
    try {
        const auto opened = openDocument(ctx, o->value(QString()));
        if (!opened)
            return BadInput;
        const DocumentParams &p = opened->session->params();
        InvoiceData d;
        // The invoice number defaults to 1, and the date defaults to the document's date.
        d.number = o->value(QStringLiteral("--number"), QStringLiteral("1"));
        d.date = date.isValid() ? date : p.date;
        d.currency = AmountInWords::currencyAt(p.currency);
        AmountInWords words;
        const QString note = words.useCurrencyFile(d.currency, opened->paths.sh());
        if (!note.isEmpty())
            ctx.err << note << "\n";
        d.wordList = words.wordList();
        d.seller = p.contractor;
        d.buyer = p.customer;
        d.sellerAddLegal = opened->settings.contractorLegalDataShown;
        d.buyerAddLegal = opened->settings.customerLegalDataShown;
        // The invoice gets one service line: the document's name of works at its total.
        d.services[0] = {p.nameOfWorks, opened->session->totals().total};
        d.vatOn = mode != u"none";
        d.vatMode = mode == u"added" ? InvoiceVatMode::Added : InvoiceVatMode::Included;
        d.vatRate = rate;
        InvoiceAmounts amounts;
        amounts.setServices(d.services);
        // The amount is read after VAT is applied to the services, so it depends on both the mode
        // and the rate.
        amounts.applyVat(d.vatOn, d.vatMode, d.vatRate);
        d.amount = amounts.amount();
        Registry registry;
        openRegistry(ctx, opened->paths, registry);
        // Without the registry, seller and buyer keep the names taken from the document.
        if (registry.open) {
            ContractorRegistry contractors(registry.people, registry.cash);
            CustomerRegistry customers(registry.people, registry.cash);
            Invoice::takeSeller(d, Invoice::findContractor(contractors, d.seller));
            Invoice::takeBuyer(d, customers);
        }
        const QString out = absolute(o->value(QStringLiteral("--out")));
        const Outcome written = Invoice::write(opened->paths.sh(), d, out);
        if (!written.succeeded()) {
            ctx.err << written.message() << "\n";
            return BadInput;
        }
        const QString pdf = absolute(o->value(QStringLiteral("--pdf")));
        if (!pdf.isEmpty()) {
            // The PDF is made from the written xlsx; if that fails the command returns BadInput,
            // and the xlsx stays where it was written.
            const QString failed = makePdf(out, pdf);
            if (!failed.isEmpty()) {
                ctx.err << failed << "\n";
                return BadInput;
            }
        }
        // pdf is an empty string in the JSON when no PDF was asked for.
        ctx.out << QString::fromUtf8(
            QJsonDocument(QJsonObject {{QStringLiteral("xlsx"), out},
                                       {QStringLiteral("pdf"), pdf},
                                       {QStringLiteral("amount"), Money::json(d.amount)},
                                       {QStringLiteral("vat"), Money::json(Invoice::vatOf(d))},
                                       {QStringLiteral("words"), Invoice::words(d)}})
                .toJson(QJsonDocument::Compact))
                << "\n";
    } catch (const Error &e) {
        ctx.err << e.message() << "\n";
        return BadInput;
    }
    return Ok;
}

// The contract of the document from the user's template.
int runContract(CliContext &ctx)
{
    const auto o = readOptions(ctx, "contract",
                               {QStringLiteral("--template"), QStringLiteral("--out"),
                                QStringLiteral("--pdf"), QStringLiteral("--advance")});
    if (!o)
        return Usage;
    try {
        const auto opened = openDocument(ctx, o->value(QString()));
        if (!opened)
            return BadInput;
        bool percentOk = true;
        // The advance percent defaults to the stored setting, read as text, and it also accepts a
        // comma as the decimal separator.
        const double percent
            = o->value(QStringLiteral("--advance"), opened->settings.advancePercent)
                  .replace(u',', u'.')
                  .toDouble(&percentOk);
        if (!percentOk) {
            ctx.err << "contract: --advance takes a number\n";
            return Usage;
        }
        const DocumentParams &p = opened->session->params();
        const TotalsResult &t = opened->session->totals();
        ContractInput in;
        in.date = p.date;
        in.customer = in.paramsCustomer = p.customer;
        in.contractor = p.contractor;
        in.object = p.object;
        in.nameOfWorks = p.nameOfWorks;
        in.total = t.total;
        in.totalText = t.totalText;
        in.currency = AmountInWords::currencyAt(p.currency);
        AmountInWords words;
        words.useCurrencyFile(in.currency, opened->paths.sh());
        in.wordList = words.wordList();
        in.advanceText = format2n(Contract::advance(t.total, percent));
        // The contract number comes from the document's KS-2 rows.
        in.number = Ks2ActData::fromRows(opened->session->ks2()).contractNumber;
        in.documentNumber = p.documentNumber().joined();
        if (QFileInfo::exists(opened->paths.iniFile())) {
            IniFile ini(opened->paths.iniFile());
            in.userEmail = settings::userEmail.read(ini);
        }
        // The template is chosen in this order: --template, then the stored contract setting, then
        // the working folder's default contract template file.
        const QString stored = opened->settings.contract.isEmpty()
            ? opened->paths.file(settings::kContractTemplateFile.toString())
            : opened->settings.contract;
        const QString templatePath = absolute(o->value(QStringLiteral("--template"), stored));
        // Templates other than .docx and .txt give a .docx of the same name.
        const QString written
            = Contract::writtenPath(templatePath, absolute(o->value(QStringLiteral("--out"))));
        // Outputs are checked only once the template is known, because the written name depends on
        // it; the template itself is also kept from being overwritten.
        if (!outputsAllowed(ctx, *o, written, {templatePath, QStringLiteral("шаблон договора")}))
            return BadInput;
        ContractParties parties;
        Registry registry;
        openRegistry(ctx, opened->paths, registry);
        if (registry.open) {
            ContractorRegistry contractors(registry.people, registry.cash);
            CustomerRegistry customers(registry.people, registry.cash);
            Ks2Parties sites(registry.people, registry.cash);
            parties = Contract::lookUp(in, contractors, customers,
                                       Contract::namesContractor(templatePath), &sites);
        }
        // An existing contract may carry the user's edits: a new one goes
        // beside it, and the output says where.
        const QString out = Contract::freePath(written);
        const ContractResult r
            = Contract::fill(templatePath, out, Contract::values(in, parties), in.number);
        QString pdf = absolute(o->value(QStringLiteral("--pdf")));
        // The PDF name is also moved to a free name when the requested one is taken.
        if (!pdf.isEmpty())
            pdf = Contract::freePath(pdf);
        if (!pdf.isEmpty()) {
            // The PDF is converted from r.output, the name actually written, not from the
            // requested --out.
            const QString failed = makePdf(r.output, pdf);
            if (!failed.isEmpty()) {
                ctx.err << failed << "\n";
                return BadInput;
            }
        }
        // output may differ from --out when a file already existed there; unfilled lists the
        // placeholders left in the document.
        ctx.out << QString::fromUtf8(
            QJsonDocument(
                QJsonObject {{QStringLiteral("output"), r.output},
                             {QStringLiteral("pdf"), pdf},
                             {QStringLiteral("unfilled"), QJsonArray::fromStringList(r.unfilled)}})
                .toJson(QJsonDocument::Compact))
                << "\n";
    } catch (const Error &e) {
        ctx.err << e.message() << "\n";
        return BadInput;
    }
    return Ok;
}

} // namespace ruvo::cli
