#include "core/data/Databases.h"

#include "core/data/DatabaseSchema.h"

#include <QDir>

namespace ruvo {

namespace {

// A file that opens in neither form is reported as what it is for the user:
// the file named, and that it was left alone. Any other failure (no room to
// write the decrypted form) keeps its own message.
void decryptBeforeOpening(CashEncryption &encryption, const QString &unreadable)
{
    try {
        encryption.check();
    } catch (const Error &e) {
        throw Error(ErrorCode::Storage, unreadable, e.details());
    }
    encryption.removePassword();
}

} // namespace

Databases::Databases(const WorkPaths &paths, const QString &cashPassword)
    : m_estimate(QStringLiteral("smeta.db"), LockingMode::Normal, DatabaseSchema::estimate()),
      m_catalogue(QStringLiteral("price.db"), LockingMode::Normal, DatabaseSchema::catalogue()),
      m_parties(QStringLiteral("peoplebase.db"), LockingMode::Normal, DatabaseSchema::parties()),
      m_cashBook(QStringLiteral("cashbase.db"), LockingMode::Normal, DatabaseSchema::cashBook()),
      m_mobileCashBook(QStringLiteral("cashbasemobail.db"), LockingMode::DriverDefault,
                       DatabaseSchema::mobileCashBook()),
      m_materialLists(QStringLiteral("listmat.db"), LockingMode::Normal,
                      DatabaseSchema::materialLists()),
      m_roomSchemes(QStringLiteral("schema.db"), LockingMode::DriverDefault,
                    DatabaseSchema::roomSchemes()),
      m_undoJournal(QStringLiteral("actions.db"), LockingMode::DriverDefault, {}),
      m_remoteCatalogue(QStringLiteral("FDConnectionServer")),
      m_remoteFiles(QStringLiteral("FDConnectionServerFile")), m_cashEncryption(cashPassword),
      m_mobileCashEncryption(cashPassword), m_paths(paths)
{
    estimate().setFile(paths.estimateDb());
    // The current document's working copies: every start and every opening
    // makes them anew, and a save copies them to a file that is synced.
    estimate().setDurability(Durability::Rebuilt);
    roomSchemes().setDurability(Durability::Rebuilt);
    catalogue().setFile(paths.catalogueDb());
    parties().setFile(paths.partiesDb());
    materialLists().setFile(paths.materialListsDb());
    roomSchemes().setFile(paths.schemaDb());
    undoJournal().setFile(paths.actionsDb());
    setCashbookFile(paths.cashDb());
    // The live cash files are kept decrypted: a file that arrives encrypted
    // (a restored copy, a download) loses its password before it is opened.
    cashBook().beforeOpen = [this](const QString &file) {
        decryptBeforeOpening(cashEncryption(), unreadableCashBookText(file));
    };
    mobileCashBook().beforeOpen = [this](const QString &file) {
        decryptBeforeOpening(mobileCashEncryption(),
                             QStringLiteral("Файл обмена с мобильной кассой «%1» не открывается: "
                                            "он повреждён или зашифрован другим ключом. Файл "
                                            "оставлен как есть.")
                                 .arg(QDir::toNativeSeparators(file)));
    };
}

QString Databases::unreadableCashBookText(const QString &file)
{
    return QStringLiteral("Кассовая книга «%1» не открывается: файл повреждён или зашифрован "
                          "другим ключом. Файл оставлен как есть. Откройте кассовую книгу, "
                          "которой пользуетесь, кнопкой «Открыть кассу и сделать её основной» в "
                          "окне «Касса»; для копии с другим ключом программа спросит её ключ.")
        .arg(QDir::toNativeSeparators(file));
}

void Databases::setCashbookFile(const QString &path)
{
    cashBook().setFile(path);
    mobileCashBook().setFile(WorkPaths::mobileCashBookBeside(path));
    cashEncryption().setFile(path);
    mobileCashEncryption().setFile(WorkPaths::mobileCashBookBeside(path));
}

void Databases::setCashPassword(const QString &password)
{
    cashEncryption().setPassword(password);
    mobileCashEncryption().setPassword(password);
}

void Databases::closeAll()
{
    estimate().close();
    catalogue().close();
    parties().close();
    cashBook().close();
    mobileCashBook().close();
    materialLists().close();
    roomSchemes().close();
    remoteFiles().close();
    undoJournal().close();
    remoteCatalogue().close();
}

} // namespace ruvo
