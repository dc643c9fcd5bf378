/*
 * Implements the export command, which turns one or more estimate files into spreadsheets,
 * optionally with PDFs, and prints one JSON line per file. runExport splits the arguments into
 * per-file jobs and refuses outputs that would overwrite an input file. It then takes the
 * working-folder lock, reads the settings and opens the party and cash registers read only.
 * exportSheet handles each job: it opens the estimate in a scratch working folder of its own,
 * refills a KS-2 act from the registers when the document is one, and writes the xlsx. PDFs are
 * made only after every sheet is written, either all at once through a warm converter or one at a
 * time.
 */
#include "cli/CliContext.h"

#include "core/app/AppSettings.h"
#include "core/app/EstimateSession.h"
#include "core/app/InstanceLock.h"
#include "core/common/MoneyText.h"
#include "core/common/ScratchFolder.h"
#include "core/common/WorkPaths.h"
#include "core/data/Databases.h"
#include "core/data/SqliteDatabase.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/ExportExcel.h"
#include "core/output/Ks2ActData.h"
#include "core/parties/Ks2Parties.h"
#include "core/settings/IniFile.h"
#include "core/settings/OutputCheck.h"
#include "core/settings/SettingsKeys.h"
#include "office/DocumentConverter.h"
#include "office/FileWrite.h"
#include "office/WarmConverter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <memory>
#include <vector>

namespace ruvo::cli {

namespace {

// One FILE argument with the options that followed it. Paths are made absolute while parsing; out
// is required before anything runs, and an empty pdf means no PDF.
struct ExportOptions
{
    QString file;
    QString out;
    QString pdf;
    bool brigade = false;
};

// The working folder's registers, read only: the act is filled from the
// parties the window would show, and the window may be using them.
struct Registers
{
    SqliteDatabase people;
    SqliteDatabase cash;
    // These flags are set only after a successful open, and the rest of the code checks them
    // rather than the database objects.
    bool peopleOpen = false;
    bool cashOpen = false;
    // Stays Construction unless the settings store holds 1 for the act work type, which runExport
    // reads after the registers are open.
    Ks2ActData::WorkType newActWorkType = Ks2ActData::WorkType::Construction;
};

// An open failure is reported and swallowed, so the export goes on without the registers. The cash
// book is tried only when the people database opened, so cashOpen is never true while peopleOpen
// is false.
void openRegisters(CliContext &ctx, const WorkPaths &paths, const StartupSettings &settings,
                   Registers &r)
{
    try {
        if (QFileInfo::exists(paths.partiesDb())) {
            r.people.openReadOnly(paths.partiesDb());
            r.peopleOpen = true;
        }
    } catch (const Error &e) {
        ctx.err << "Реестр заказчиков и подрядчиков не прочитан: " << e.message() << "\n";
    }
    // An empty cashbook setting means the working folder's default cash database.
    const QString cashFile = settings.cashbook.isEmpty() ? paths.cashDb() : settings.cashbook;
    try {
        if (r.peopleOpen && QFileInfo::exists(cashFile)) {
            r.cash.openReadOnly(cashFile);
            r.cashOpen = true;
        }
    } catch (const Error &e) {
        ctx.err << "Реквизиты из кассовой книги не прочитаны: " << e.message() << "\n";
    }
}

// The KS-2 act as the act's window shows it over the document: the file's
// rows refilled from the registers.
void fillKs2Act(EstimateSession &session, Registers &registers)
{
    // The totals must be current before the opening takes the total text and, below, the amount in
    // words.
    session.recalculate();
    const DocumentParams &p = session.params();
    Ks2ActOpening opening {p.customer, p.contractor, p.object, p.date, session.totals().totalText};
    opening.number = p.documentNumber();
    // Without the cash book the requisites stay unread, but the customers
    // and contractors of the people database still count.
    SqliteDatabase &cash = registers.cashOpen ? registers.cash : registers.people;
    // Stays null without the people database; ks2ActOfDocument then receives nullptr for the
    // parties.
    std::unique_ptr<Ks2Parties> parties;
    if (registers.peopleOpen)
        parties
            = std::make_unique<Ks2Parties>(registers.people, cash, Ks2Parties::Access::ReadOnly);
    Ks2ActData act
        = ks2ActOfDocument(session.ks2(), opening, registers.newActWorkType, parties.get());
    act.amountInWords = session.totals().words;
    // The refilled rows replace the session's KS-2 rows, so the export that follows writes them.
    session.setKs2(act.toRows());
}

// Writes one estimate's sheet; the PDFs of a run are made afterwards.
int exportSheet(CliContext &ctx, const WorkPaths &paths, const StartupSettings &settings,
                Registers &registers, const ExportOptions &o, QJsonObject *out)
{
    // Each sheet gets a fresh scratch folder with its own databases, so opening the document never
    // touches the working folder's estimate database. The folder lives only for this call.
    ScratchFolder work;
    if (!work.isValid()) {
        ctx.err << "Не удалось создать временную папку: " << work.errorString() << "\n";
        return BadInput;
    }
    WorkPaths scratch(work.path());
    scratch.ensureFolders();
    Databases module(scratch);
    EstimateSession session(&module);
    // The word lists for amounts in words still come from the real working folder's Sh.
    session.setWordListFolder(paths.sh());
    const Outcome opened = session.open(o.file, DocumentParams());
    if (opened.status() != Outcome::Status::Ok) {
        ctx.err << opened.message() << "\n";
        return BadInput;
    }
    // A total too large for the totals is refused before any file is written.
    if (session.totals().tooLarge()) {
        ctx.err << QString::fromUtf16(TotalsResult::tooLargeText) << "\n";
        return BadInput;
    }
    // Resources of the local estimate come from the working folder's rates.
    if (QFileInfo::exists(paths.catalogueDb())) {
        // A catalogue that exists but fails to open stops this export; a catalogue that does not
        // exist is simply not attached.
        auto rates = std::make_shared<SqliteDatabase>();
        try {
            rates->open(paths.catalogueDb(), LockingMode::DriverDefault, {}, true);
            session.setRateCatalogue(rates);
        } catch (const Error &e) {
            ctx.err << e.message() << "\n";
            return BadInput;
        }
    }
    // A register that did not open is passed as nullptr.
    session.setPartyRegistry(registers.peopleOpen ? &registers.people : nullptr,
                             registers.cashOpen ? &registers.cash : nullptr);
    if (session.params().kind == DocumentKind::Ks2Act) {
        try {
            fillKs2Act(session, registers);
        } catch (const Error &e) {
            ctx.err << e.message() << "\n";
            return BadInput;
        }
    }
    // The templates come from Sh and Sm, and o.out is the target path; the third path is left
    // empty.
    const ExportResult r = session.exportAs(settings, {paths.sh(), paths.sm(), QString(), o.out},
                                            ExportEnding::Keep, o.brigade);
    // The word-list note is printed even when the export then fails.
    if (!session.wordListNote().isEmpty())
        ctx.err << session.wordListNote() << "\n";
    if (!r.ok()) {
        ctx.err << r.message;
        if (!r.details.isEmpty())
            ctx.err << ": " << r.details;
        ctx.err << "\n";
        return BadInput;
    }
    // runExport later adds a pdf key to this object when a PDF is made for the job.
    const QJsonObject result {{QStringLiteral("xlsx"), r.outputPath},
                              {QStringLiteral("title"), r.title},
                              {QStringLiteral("total"), Money::json(r.totals.total)},
                              {QStringLiteral("total_text"), r.totals.totalText}};
    *out = result;
    return Ok;
}

} // namespace

// Exports an estimate file's document by its stored kind and template, as
// the window's export does.
int runExport(CliContext &ctx)
{
    // Each FILE starts a document of its own; the options after it are its.
    std::vector<ExportOptions> jobs;
    // An option given before the first FILE is refused: while jobs is empty, --out, --pdf and
    // --brigade fall through to the unexpected-argument branch, and so does a trailing --out with
    // no value. Example: "a.sim --out a.xlsx b.sim --out b.xlsx --pdf b.pdf" gives two jobs, and
    // only the second one has a PDF. --warm may appear anywhere.
    bool warm = false;
    for (int i = 0; i < ctx.args.size(); ++i) {
        const QString &a = ctx.args.at(i);
        if (a == u"--warm")
            warm = true;
        else if ((a == u"--out" || a == u"--pdf") && i + 1 < ctx.args.size() && !jobs.empty())
            (a == u"--out" ? jobs.back().out : jobs.back().pdf)
                = QFileInfo(ctx.args.at(++i)).absoluteFilePath();
        else if (a == u"--brigade" && !jobs.empty())
            jobs.back().brigade = true;
        else if (!a.startsWith(QLatin1String("--"))) {
            jobs.emplace_back();
            jobs.back().file = QFileInfo(a).absoluteFilePath();
        } else {
            ctx.err << "export: unexpected argument " << a << "\n";
            return Usage;
        }
    }
    // Every job needs --out, and one missing anywhere makes the whole run a usage error.
    const bool complete = !jobs.empty()
        && std::all_of(jobs.begin(), jobs.end(),
                       [](const ExportOptions &o) { return !o.out.isEmpty(); });
    if (!complete) {
        ctx.err << "export: usage: export FILE.sim --out OUT.xlsx [--pdf OUT.pdf] [--brigade]"
                   " [FILE.sim --out ...]... [--warm]\n";
        return Usage;
    }
    const WorkPaths paths(ctx.workdir);
    // Every input file is kept before any output is checked, so no job's output may overwrite any
    // job's input, not only its own.
    OutputCheck check(paths);
    for (const ExportOptions &o : jobs)
        check.keep(o.file, QStringLiteral("файл сметы"));
    for (const ExportOptions &o : jobs) {
        // The PDF is checked against a copy that also keeps this job's xlsx, so --pdf cannot equal
        // --out. Working on a copy stops later jobs from inheriting that entry.
        if (!outputAllowed(ctx, check, "--out", o.out)
            || !outputAllowed(ctx, OutputCheck(check).keep(o.out, QStringLiteral("таблица --out")),
                              "--pdf", o.pdf))
            return BadInput;
    }

    // The templates are written into the working folder, which the window
    // may be using.
    InstanceLock lock(paths);
    // The lock is held until runExport returns, so it covers the template writes and every export.
    if (!lock.tryLock()) {
        ctx.err << lock.refusalText() << "\n";
        return BadInput;
    }
    StartupSettings settings;
    // Without a settings file, the defaults of StartupSettings stay in force.
    if (QFileInfo::exists(paths.iniFile())) {
        IniFile ini(paths.iniFile());
        settings = AppSettings::readStartup(ini, paths);
    }
    Registers registers;
    openRegisters(ctx, paths, settings, registers);
    // The settings file is read a second time, only to get the act work type.
    if (QFileInfo::exists(paths.iniFile())) {
        IniFile ini(paths.iniFile());
        if (settings::actWorkType.read(ini) == 1)
            registers.newActWorkType = Ks2ActData::WorkType::Ground;
    }
    QString error;
    // A failure while writing the missing templates is reported but does not stop the run.
    DocumentTemplates::writeMissingTemplates(paths.sh(), &error);
    if (!error.isEmpty())
        ctx.err << error << "\n";

    // Many files in one run: one office converts them all, started while
    // the sheets are written.
    std::unique_ptr<office::WarmConverter> converter;
    // The warm converter is used only when all four hold: --warm was given, there is more than one
    // job, sheets go through the office program, and that program is found. Otherwise the PDFs are
    // made one at a time below.
    if (warm && jobs.size() > 1 && office::DocumentConverter::sheetsThroughOffice()
        && !office::DocumentConverter::program().isEmpty()) {
        converter = std::make_unique<office::WarmConverter>(
            office::DocumentConverter::program(), paths.file(QStringLiteral("Sp/office")));
        converter->prepare();
    }
    std::vector<QJsonObject> results;
    std::vector<office::ConversionJob> pdfs;
    for (const ExportOptions &o : jobs) {
        QJsonObject result;
        // The first failing job stops the run, so no JSON is printed even for jobs already
        // written.
        const int rc = exportSheet(ctx, paths, settings, registers, o, &result);
        if (rc != Ok)
            return rc;
        results.push_back(result);
        // PDF jobs are queued in job order, and the results are matched back to the jobs by that
        // order below.
        if (!o.pdf.isEmpty())
            pdfs.push_back({o.out, o.pdf});
    }
    std::vector<office::ConversionResult> converted;
    if (converter) {
        converted = converter->convertAll(pdfs, QStringLiteral("pdf"));
    } else {
        for (const office::ConversionJob &job : pdfs) {
            // Each conversion writes into its own scratch folder before the result is copied to
            // the target.
            ScratchFolder pdfDir;
            office::ConversionResult c
                = office::DocumentConverter::sheetToPdf(job.input, pdfDir.path());
            if (c.status == office::ConversionResult::Status::Ok) {
                // The previous PDF stays until the new one is whole.
                try {
                    copyFileAtomically(c.outputPath, job.target);
                    c.outputPath = job.target;
                } catch (const Error &e) {
                    // A failed copy turns the result into Failed, with the copy error as its text.
                    c.status = office::ConversionResult::Status::Failed;
                    c.errorText = e.message();
                }
            }
            converted.push_back(c);
        }
    }
    // next walks through converted in step with the jobs that asked for a PDF. Example: with jobs
    // that are with, without and with a PDF, converted[0] belongs to job 0 and converted[1] to job
    // 2.
    size_t next = 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (jobs[i].pdf.isEmpty())
            continue;
        const office::ConversionResult &c = converted.at(next++);
        // A missing office program stops the run at the first PDF job, after all the sheets have
        // been written.
        if (c.status == office::ConversionResult::Status::NotInstalled) {
            ctx.err << "Программа LibreOffice не установлена: PDF не создан\n";
            return BadInput;
        }
        if (c.status != office::ConversionResult::Status::Ok) {
            // A disk that is full says so by itself.
            if (c.errorText.contains(QStringLiteral("на диске нет места")))
                ctx.err << c.errorText << "\n";
            else
                ctx.err << "Не удалось создать PDF: " << c.errorText << "\n";
            return BadInput;
        }
        results[i].insert(QStringLiteral("pdf"), jobs[i].pdf);
    }
    // Output appears only when every job has succeeded: one compact JSON object per line, in job
    // order.
    for (const QJsonObject &result : results)
        ctx.out << QJsonDocument(result).toJson(QJsonDocument::Compact) << "\n";
    return Ok;
}

} // namespace ruvo::cli
