// A damaged or foreign file at each place a file comes into the program:
// the user is told, and the document, the books and the lists stay as they
// were.

#include "ui/journeys/JourneySupport.h"

#include "core/cash/CashBookFile.h"
#include "core/data/CashEncryption.h"
#include "core/data/SqliteDatabase.h"
#include "core/stock/Warehouse.h"
#include "ui/cash/CashBookWindow.h"
#include "ui/catalogue/CatalogueModel.h"
#include "ui/catalogue/CataloguePanel.h"
#include "ui/estimate/EstimateModel.h"
#include "ui/estimate/EstimateTab.h"
#include "ui/output/ContractWindow.h"
#include "ui/rooms/RoomSchemeEditor.h"
#include "ui/stock/WarehouseWindow.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <QToolButton>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// An ASSERT here returns only from write; the QFile closes when it goes out of scope, so the bytes
// are on disk before the caller reads them.
void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, the same as an empty file.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A started program with a saved document, a scheme, a stock line and a
// cash entry: the things a bad file must not touch.
struct Working : Program
{
    QString document;

    // The order matters: the rate and its quantity of 7 and a new scheme are made before Save As,
    // so the session has a file and nothing unsaved. The stock line and cash entry then go into
    // their databases, outside the document.
    Working()
    {
        CataloguePanel *catalogue = window->cataloguePanel();
        catalogue->selectRow(2);
        catalogue->transferCurrentRate();
        EstimateModel *m = window->estimateTab()->model();
        m->setData(m->index(window->estimateTab()->grid().currentRow(), colKolvoDoc),
                   QStringLiteral("7"), Qt::EditRole);
        trigger("spdShema");
        window->roomSchemeEditor()->findChild<QToolButton *>(QStringLiteral("spdNewShem"))->click();
        window->roomSchemeEditor()->hide();
        document = dir.filePath(QStringLiteral("Sm/своя.sim"));
        prompts.answerFileName(document);
        trigger("spdSaveKak");
        StockLine line;
        line.name = QStringLiteral("Клей");
        line.quantity = QStringLiteral("3");
        line.price = QStringLiteral("420");
        Warehouse(databases->materialLists().db()).receive(line);
        databases->cashBook().db().exec(
            QStringLiteral("INSERT INTO cash (date, incoming) VALUES ('01.02.2025', '500')"));
        // Recorded prompts are cleared so that the test's first check, that no message was shown,
        // covers only what follows.
        prompts.clear();
    }

    // What a bad file must leave as it was.
    QStringList state()
    {
        QStringList out {session->filePath(), QString::number(session->isModified()), text("Edit5"),
                         QString::number(window->roomSchemeEditor()->tabs()->count())};
        for (const EstimateRow &r : window->estimateTab()->grid().rows())
            out << r.name() + u'|' + r.quantity();
        out << QString::number(window->cataloguePanel()->model()->rows().size());
        for (const StockLine &l : Warehouse(databases->materialLists().db()).lines())
            out << l.name + u'|' + l.quantity;
        out << databases->cashBook().db().scalar(
            QStringLiteral("SELECT group_concat(incoming) FROM cash"));
        return out;
    }
};

TEST(Journey, ADamagedOrForeignFileAtEachPlaceAFileComesIn)
{
    Working p;
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(p.messages().isEmpty()) << p.messages().toStdString();

    // The files a user may pick by mistake or receive broken.
    const QString folder = p.dir.filePath(QStringLiteral("принесённые"));
    QDir().mkpath(folder);
    const QByteArray sim = bytesOf(p.document);
    // A real saved document larger than 4096 bytes; cutting it at half plus 100 bytes, for example
    // 10000 to 5100, leaves a damaged file rather than an empty one.
    ASSERT_GT(sim.size(), 4096);
    // The spreadsheet is written by the program's own workbook code, so it is a valid xlsx that is
    // foreign only where an xlsx is not expected.
    office::Workbook sheet;
    sheet.sheet(0)->setText(1, 1, QStringLiteral("Клей"));
    sheet.save(folder + QStringLiteral("/лист.xlsx"));
    const QByteArray xlsx = bytesOf(folder + QStringLiteral("/лист.xlsx"));
    const struct
    {
        const char *what;
        QByteArray bytes;
    } contents[] = {
        {"garbage", QByteArray(5000, '\x5a')},
        {"an empty file", QByteArray()},
        {"an estimate cut in half", sim.left(sim.size() / 2 + 100)},
        {"a spreadsheet", xlsx},
        {"an estimate", sim},
    };

    struct Place
    {
        const char *where;
        const char *extension;
        // An empty string matches no content's name, so at places with "" every content is tried.
        const char *notThis; // the content that is this place's own kind
        std::function<void(const QString &path, const QByteArray &bytes)> bring;
    };
    const Place places[] = {
        {"Открыть", ".sim", "an estimate",
         [&](const QString &path, const QByteArray &) {
             p.prompts.answerFileName(path);
             p.trigger("spdOpen");
         }},
        {"a double click in the file manager", ".sim", "an estimate",
         [&](const QString &path, const QByteArray &) {
             // The handed file is opened later, not during this call, so the test waits up to 3000
             // ms for the message.
             p.window->openHandedOver({path});
             waitUntil([&] { return !p.prompts.messages().isEmpty(); }, 3000);
         }},
        {"Открыть схему", ".schm", "an estimate", // an estimate file carries its schemes
         [&](const QString &path, const QByteArray &) {
             p.trigger("spdShema");
             // A confirmation is queued as yes beforehand, so if the editor asks before opening,
             // the open still reaches the bad file.
             p.prompts.answerFileName(path).answerConfirm(true);
             p.window->roomSchemeEditor()
                 ->findChild<QToolButton *>(QStringLiteral("spdOpenShem"))
                 ->click();
             p.window->roomSchemeEditor()->hide();
         }},
        {"Открыть кассу", ".db", "",
         [&](const QString &path, const QByteArray &) {
             // A file this installation's key does not open may be a copy
             // made before a reinstall: its key is asked, one is typed.
             const bool asksKey
                 = CashBookFile::needsItsOwnKey(path, p.databases->cashEncryption().password());
             // This callback runs inside the cash book dialog: it queues the file name, opens the
             // book from within the dialog, then closes it.
             p.prompts.answerDialog([&, path, asksKey](QDialog &d) {
                 p.prompts.answerFileName(path);
                 if (asksKey)
                     p.prompts.answerText(QStringLiteral("1234"));
                 d.findChild<QAction *>(QStringLiteral("spdOpenBook"))->trigger();
                 return int(QDialog::Accepted);
             });
             p.trigger("spdKassaBook");
         }},
        {"Загрузить склад из файла Excel", ".xlsx", "a spreadsheet",
         [&](const QString &path, const QByteArray &) {
             p.prompts.answerDialog([&, path](QDialog &d) {
                 p.prompts.answerConfirm(true).answerFileName(path);
                 // The cast holds only because ToolRasSklad opens a WarehouseWindow.
                 static_cast<WarehouseWindow &>(d).importStock();
                 return int(QDialog::Accepted);
             });
             p.window->cataloguePanel()
                 ->findChild<QAction *>(QStringLiteral("ToolRasSklad"))
                 ->trigger();
         }},
        {"Импорт расценок", ".xlsx", "a spreadsheet",
         [&](const QString &path, const QByteArray &) {
             p.prompts.answerConfirm(true).answerFileName(path);
             p.window->cataloguePanel()
                 ->findChild<QAction *>(QStringLiteral("ToolOpenRas"))
                 ->trigger();
         }},
        {"Шаблон договора", ".docx", "",
         [&](const QString &path, const QByteArray &) {
             p.prompts.answerDialog([&, path](QDialog &d) {
                 auto &contract = static_cast<ContractWindow &>(d);
                 // openFile is replaced with one that reports success and opens nothing.
                 contract.openFile = [](const QString &) {
                     return true;
                 };
                 p.prompts.answerFileName(path);
                 contract.chooseTemplate();
                 contract.produce(ContractWindow::Output::Open);
                 return int(QDialog::Accepted);
             });
             p.trigger("spdContract");
         }},
    };

    const QStringList before = p.state();
    for (const Place &place : places) {
        for (const auto &content : contents) {
            // A place's own kind of file is valid there and is skipped.
            if (qstrcmp(content.what, place.notThis) == 0)
                continue;
            SCOPED_TRACE(std::string(place.where) + " / " + content.what);
            // For example "garbage.sim". Each file is removed at the end of its turn, because
            // later places reuse the same names.
            const QString path = folder + u'/' + QString::fromUtf8(content.what)
                + QString::fromLatin1(place.extension);
            write(path, content.bytes);
            const QByteArray brought = bytesOf(path);
            // Cleared so that the counts below cover this file alone.
            p.prompts.clear();
            place.bring(path, content.bytes);
            // The user is told exactly once.
            EXPECT_EQ(p.prompts.messages().size(), 1) << "told: " << p.messages().toStdString();
            // Every answer queued by bring was used.
            EXPECT_EQ(p.prompts.unanswered(), 0);
            EXPECT_EQ(p.state(), before);
            // Reading a file must never write to it.
            EXPECT_EQ(bytesOf(path), brought) << "the brought file was changed";
            QFile::remove(path);
        }
    }
}

} // namespace
