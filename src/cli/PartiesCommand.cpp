/*
 * Two commands read the parties database in the work folder, each opening it read-only through
 * openPeople. runParties prints customers, each carrying the objects stored under its name, then
 * contractors with an INN looked up in the cash book. runFindDocuments resolves a customer, and
 * optionally one of its objects, to a document folder using the settings file, then prints the
 * estimate files found there. Every output line is a compact JSON object made by line(). Bad
 * arguments return Usage, and a missing database, an unknown customer or a thrown Error returns
 * BadInput.
 */
#include "cli/CliContext.h"

#include "core/common/TextUtil.h"
#include "core/common/WorkPaths.h"
#include "core/data/SqliteDatabase.h"
#include "core/parties/DocumentFolders.h"
#include "core/parties/PartyNames.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"
#include "office/Error.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ruvo::cli {

namespace {

// Yields one compact JSON object without a trailing newline, so callers append "\n" themselves.
QString line(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Reports and returns false when the database file is absent, so callers can return BadInput
// without going through the catch.
bool openPeople(CliContext &ctx, const WorkPaths &paths, SqliteDatabase &people)
{
    if (!QFileInfo::exists(paths.partiesDb())) {
        ctx.err << "Нет базы заказчиков в " << paths.sp() << " (сначала: ruvo-smeta-cli init)\n";
        return false;
    }
    // Read-only: the window may be working on the same registry.
    people.openReadOnly(paths.partiesDb());
    return true;
}

} // namespace

// The registry of customers (with their objects) and contractors as JSON lines.
int runParties(CliContext &ctx)
{
    // The command takes no arguments at all.
    if (!ctx.args.isEmpty()) {
        ctx.err << "parties: unknown argument " << ctx.args.first() << "\n";
        return Usage;
    }
    const WorkPaths paths(ctx.workdir);
    try {
        SqliteDatabase people;
        if (!openPeople(ctx, paths, people))
            return BadInput;
        // Objects go with their customer by name, whichever form each was stored in.
        QHash<QString, QJsonArray> objects;
        // Objects are gathered before any customer is written, so that each customer line can
        // carry its whole object array. Both sides are grouped by PartyNames::key of the fio.
        people.queryEach(QStringLiteral("SELECT fio, object FROM object WHERE 1"), {},
                         [&objects](const QStringList &row) {
                             // Several objects under the same key are all kept, in the order the
                             // rows are read.
                             objects[PartyNames::key(row.value(0))].append(
                                 PartyNames::shown(row.value(1)));
                         });
        people.queryEach(QStringLiteral("SELECT fio, address FROM customer WHERE 1"), {},
                         [&](const QStringList &row) {
                             // A customer with no stored objects gets an empty array, because
                             // QHash::value returns a default QJsonArray for a missing key.
                             ctx.out
                                 << line({{QStringLiteral("kind"), QStringLiteral("customer")},
                                          {QStringLiteral("name"), PartyNames::shown(row.value(0))},
                                          {QStringLiteral("address"), row.value(1)},
                                          {QStringLiteral("objects"),
                                           objects.value(PartyNames::key(row.value(0)))}})
                                 << "\n";
                         });

        // The requisites live in the cash book, which may be encrypted or
        // elsewhere: without it the contractors are listed without them.
        QHash<QString, QString> inn;
        // This inner try keeps a failing cash book from ending the command. The message goes to
        // err, and every contractor is then written with an empty inn.
        try {
            SqliteDatabase cash;
            cash.openReadOnly(paths.cashDb());
            cash.queryEach(
                QStringLiteral("SELECT id, inn FROM requisite WHERE 1"), {},
                [&inn](const QStringList &row) { inn.insert(row.value(0), row.value(1)); });
        } catch (const Error &e) {
            ctx.err << "Реквизиты подрядчиков не прочитаны: " << e.message() << "\n";
        }
        people.queryEach(QStringLiteral("SELECT id, shotname FROM contractor WHERE 1"), {},
                         [&](const QStringList &row) {
                             ctx.out
                                 << line({{QStringLiteral("kind"), QStringLiteral("contractor")},
                                          {QStringLiteral("name"), PartyNames::shown(row.value(1))},
                                          {QStringLiteral("inn"), inn.value(row.value(0))}})
                                 << "\n";
                         });
    } catch (const Error &e) {
        ctx.err << e.message() << "\n";
        return BadInput;
    }
    return Ok;
}

// The estimate files the search window lists for a customer, as JSON lines.
int runFindDocuments(CliContext &ctx)
{
    // Accepts exactly one or two arguments: the customer, then an optional object.
    if (ctx.args.isEmpty() || ctx.args.size() > 2) {
        ctx.err << "find-documents: give one customer name and, if you like, its object\n";
        return Usage;
    }
    const QString customer = ctx.args.first();
    // value(1) gives an empty string when only the customer is given.
    const QString object = ctx.args.value(1);
    const WorkPaths paths(ctx.workdir);
    try {
        SqliteDatabase people;
        if (!openPeople(ctx, paths, people))
            return BadInput;
        // The documents folder defaults to paths.sm(), and the folder options keep their defaults.
        // The settings file is read only if it exists, and readOr keeps the default when the key
        // is absent.
        QString documents = paths.sm();
        FolderOptions options;
        if (QFileInfo::exists(paths.iniFile())) {
            IniFile ini(paths.iniFile());
            documents = settings::documentsFolder.readOr(ini, documents);
            options = FolderOptions::read(ini);
        }
        // An unknown customer is reported as an error rather than answered with an empty listing.
        if (!CustomerAddress::read(people, customer).found) {
            ctx.err << "Заказчик не найден: " << customer << "\n";
            return BadInput;
        }
        bool reached = false;
        // searchLevels works out the folder levels from the registry, the documents root, the
        // customer, the object and the options. searchFolder follows those levels and reports
        // through `reached` whether it got to the end.
        const QString folder = DocumentFolders::searchFolder(
            documents, DocumentFolders::searchLevels(people, documents, customer, object, options),
            &reached);
        // The folder the walk stopped in belongs to other customers.
        if (!reached)
            return Ok;
        // Each line gives a file's path and its modification time, formatted day first with
        // seconds.
        for (const DocumentFolders::FoundDocument &d : DocumentFolders::estimateFiles(folder)) {
            ctx.out << line({{QStringLiteral("path"), d.path},
                             {QStringLiteral("modified"),
                              d.modified.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))}})
                    << "\n";
        }
    } catch (const Error &e) {
        ctx.err << e.message() << "\n";
        return BadInput;
    }
    return Ok;
}

} // namespace ruvo::cli
