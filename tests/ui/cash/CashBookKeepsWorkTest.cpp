// The cash book in the sequences users perform: a saved copy, a book this
// installation cannot read, a copy brought from another installation.

#include "core/TestSupport.h"
#include "core/app/MobileCashLink.h"
#include "core/catalogue/RateCatalogue.h"
#include "core/data/CashEncryption.h"
#include "core/data/Databases.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"
#include "ui/UiTestSupport.h"
#include "ui/app/MainWindow.h"
#include "ui/cash/CashBookWindow.h"
#include "ui/catalogue/CatalogueModel.h"
#include "ui/catalogue/CataloguePanel.h"
#include "ui/estimate/EstimateModel.h"
#include "ui/estimate/EstimateTab.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

using namespace ruvo;
using Kind = test::RecordingPrompts::Kind;

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A cash book holding one customer, one object and one income entry,
// encrypted with `key` when one is given.
void writeBook(const QString &path, const QString &customer, const QString &object,
               const QString &income, const QString &key)
{
    {
        Databases other(WorkPaths(QFileInfo(path).absolutePath()), key);
        other.setCashbookFile(path);
        SqliteDatabase &db = other.cashBook().db();
        db.exec(QStringLiteral("INSERT INTO customer (fio) VALUES (?)"), {customer});
        db.exec(QStringLiteral("INSERT INTO Object (object, fio) VALUES (?, ?)"),
                {object, customer});
        CashEntry e;
        e.date = QStringLiteral("03.02.2025");
        e.customer = customer;
        e.object = object;
        e.amount(CashAmount::Income) = income;
        CashBook(db).store(e);
        other.closeAll();
    }
    if (!key.isEmpty()) {
        CashEncryption crypt(key);
        crypt.setFile(path);
        crypt.encrypt();
    }
}

QStringList column(const QTableWidget *grid, int c)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    return out;
}

struct Started : test::MainWindowFixture
{
    using test::MainWindowFixture::MainWindowFixture;

    void trigger(const char *name)
    {
        QAction *a = window->findChild<QAction *>(QString::fromLatin1(name));
        ASSERT_TRUE(a) << name;
        a->trigger();
    }
    // Opens "Касса" from the main window's toolbar; `inside` acts in it.
    void inCashBook(const std::function<void(CashBookWindow &)> &inside)
    {
        bool shown = false;
        prompts.answerDialog([&](QDialog &d) {
            auto *w = qobject_cast<CashBookWindow *>(&d);
            EXPECT_TRUE(w) << d.objectName().toStdString();
            if (w) {
                shown = true;
                inside(*w);
            }
            return int(QDialog::Rejected);
        });
        trigger("spdKassaBook");
        EXPECT_TRUE(shown) << "the cash book window was not shown";
    }
    // A rate of the starter catalogue put into the estimate with a quantity.
    void addRate(const QString &number, const QString &qty)
    {
        EstimateTab *tab = window->estimateTab();
        RateCatalogue cat;
        for (const CatalogueRow &r : cat.read(databases->catalogue().db()).rows) {
            if (r.edras == number) {
                tab->transferFromCatalogue(r, QStringLiteral("resurs1"));
                break;
            }
        }
        EstimateModel *m = tab->model();
        m->setData(m->index(tab->grid().currentRow(), colKolvoDoc), qty, Qt::EditRole);
    }
};

template<typename T>
T *child(QWidget *w, const char *name)
{
    return w->findChild<T *>(QString::fromLatin1(name));
}

// "Сохранить кассовую книгу", then an entry typed into the same window: it
// is stored in the live file and there when the window is opened again.
TEST(CashBookKeepsWork, AnEntryAfterASavedCopyIsStored)
{
    Started s;
    ASSERT_TRUE(s.window->startupDone());
    s.databases->cashBook().db().exec(
        QStringLiteral("INSERT INTO customer (fio) VALUES ('Иванов')"));
    s.databases->cashBook().db().exec(
        QStringLiteral("INSERT INTO Object (object, fio) VALUES ('Дача', 'Иванов')"));
    child<QComboBox>(s.window.get(), "ComboBoxZakaz")->setEditText(QStringLiteral("Иванов"));
    const QString copy = s.paths.file(QStringLiteral("Sp/cashbase_01.03.2025.db"));

    s.inCashBook([&](CashBookWindow &w) {
        EXPECT_EQ(child<QLabel>(&w, "LabelObject")->text(), QStringLiteral("Дача"));
        s.prompts.answerFileName(copy);
        QAction *save = w.findChild<QAction *>(QStringLiteral("spdSaveBook"));
        ASSERT_TRUE(save);
        save->trigger();
        child<QPushButton>(&w, "spdAddRecord")->click();
        QTableWidget *g = w.entriesGrid();
        ASSERT_EQ(g->rowCount(), 1);
        g->item(0, CashBookWindow::FirstAmountColumn)->setText(QStringLiteral("1500"));
    });
    EXPECT_TRUE(s.prompts.messages().isEmpty()) << s.prompts.messages().join('\n').toStdString();
    CashEncryption saved(s.databases->cashEncryption().password());
    saved.setFile(copy);
    EXPECT_EQ(saved.check(), CashEncryption::kAes256);

    // Read back from the file itself, by another connection.
    {
        SqliteDatabase file;
        file.open(s.databases->cashBook().file(), LockingMode::Normal, QString(), true);
        EXPECT_EQ(file.scalar(QStringLiteral("SELECT count(*) FROM cash WHERE incoming='1500' "
                                             "AND customer='Иванов' AND object='Дача'")),
                  QStringLiteral("1"));
    }
    // Opened again, the customer picked anew reads the book from its file.
    s.inCashBook([&](CashBookWindow &w) {
        auto *customers = child<QListWidget>(&w, "ListBoxZakaz");
        const auto found = customers->findItems(QStringLiteral("Иванов"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        emit customers->itemClicked(found.first());
        EXPECT_EQ(column(w.entriesGrid(), CashBookWindow::FirstAmountColumn),
                  QStringList {QStringLiteral("1500")});
    });
    EXPECT_TRUE(s.prompts.messages().isEmpty()) << s.prompts.messages().join('\n').toStdString();
}

// The cash book lists a customer and an object this installation's people
// database does not know. Typing them into the document registers them; the
// cash window still lists each once and takes the only object.
TEST(CashBookKeepsWork, ANameTheBookAlreadyListsIsListedOnce)
{
    Started s;
    ASSERT_TRUE(s.window->startupDone());
    s.databases->cashBook().db().exec(
        QStringLiteral("INSERT INTO customer (fio) VALUES ('Иванов')"));
    s.databases->cashBook().db().exec(
        QStringLiteral("INSERT INTO Object (object, fio) VALUES ('Дача', 'Иванов')"));
    for (const auto &[box, text] :
         {std::pair {"ComboBoxZakaz", "Иванов"}, std::pair {"ComboBoxObject", "Дача"}}) {
        QLineEdit *edit = child<QComboBox>(s.window.get(), box)->lineEdit();
        edit->setText(QString::fromUtf8(text));
        emit edit->editingFinished();
    }
    s.inCashBook([&](CashBookWindow &w) {
        QStringList customers;
        auto *list = child<QListWidget>(&w, "ListBoxZakaz");
        for (int i = 0; i < list->count(); ++i)
            customers << list->item(i)->text();
        EXPECT_EQ(customers, QStringList {QStringLiteral("Иванов")});
        EXPECT_EQ(child<QListWidget>(&w, "ListBoxObject")->count(), 1);
        EXPECT_EQ(child<QLabel>(&w, "LabelObject")->text(), QStringLiteral("Дача"));
    });
    EXPECT_TRUE(s.prompts.messages().isEmpty()) << s.prompts.messages().join('\n').toStdString();
}

// A cash book that is garbage, or encrypted with a key this installation
// does not have, stops only the cash functions; the file stays as it was.
TEST(CashBookKeepsWork, AnUnreadableCashBookLeavesEstimatingWorking)
{
    const struct
    {
        const char *name;
        std::function<void(const QString &)> make;
    } cases[] = {
        {"garbage",
         [](const QString &path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(8192, 'x'));
         }},
        {"another key",
         [](const QString &path) {
             writeBook(path, QStringLiteral("Петров"), QStringLiteral("Баня"),
                       QStringLiteral("700"), QStringLiteral("ключ-другой-установки"));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray before;
        const auto prepare = [&](const WorkPaths &paths) {
            paths.ensureFolders();
            c.make(paths.cashDb());
            before = bytesOf(paths.cashDb());
        };
        Started s(QSize(1300, 900), prepare);
        const QString file = s.paths.cashDb();
        EXPECT_TRUE(s.prompts.messages().isEmpty())
            << s.prompts.messages().join('\n').toStdString();

        // The catalogue is there and an estimate is made from it.
        ASSERT_GT(s.window->cataloguePanel()->model()->rows().size(), 0);
        s.addRate(QStringLiteral("1-1-1"), QStringLiteral("10"));
        const QString total = child<QLineEdit>(s.window.get(), "Edit5")->text();
        EXPECT_FALSE(total.isEmpty());
        EXPECT_NE(total, QStringLiteral("0,00"));
        s.prompts.answerFileName(s.paths.file(QStringLiteral("Sm/смета.sim")));
        EXPECT_TRUE(s.window->saveDocumentAs().succeeded());
        EXPECT_TRUE(QFileInfo::exists(s.paths.file(QStringLiteral("Sm/смета.sim"))));
        EXPECT_TRUE(s.prompts.messages().isEmpty())
            << s.prompts.messages().join('\n').toStdString();

        // The cash book says what is wrong, naming the file, and shows nothing.
        s.inCashBook([&](CashBookWindow &w) {
            EXPECT_EQ(w.entriesGrid()->rowCount(), 0);
            QAction *save = w.findChild<QAction *>(QStringLiteral("spdSaveBook"));
            ASSERT_TRUE(save);
            EXPECT_FALSE(save->isEnabled());
            EXPECT_FALSE(child<QPushButton>(&w, "spdAddRecord")->isEnabled());
            EXPECT_TRUE(w.findChild<QAction *>(QStringLiteral("spdOpenBook"))->isEnabled());
        });
        const QStringList errors = s.prompts.texts(Kind::Error);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().contains(QDir::toNativeSeparators(file)))
            << errors.first().toStdString();
        EXPECT_TRUE(errors.first().contains(QStringLiteral("не открывается")))
            << errors.first().toStdString();

        // The KS-2 act needs the book's requisites: it says so too.
        s.prompts.clear();
        auto *kind = child<QComboBox>(s.window.get(), "ComboBox3");
        kind->setCurrentIndex(2);
        emit kind->activated(2);
        QApplication::processEvents();
        EXPECT_EQ(s.prompts.texts(Kind::Error).size(), 1);

        s.prompts.defaultYesNoCancel = Prompts::Answer::No;
        EXPECT_TRUE(s.window->close());
        EXPECT_EQ(bytesOf(file), before) << "the unreadable cash book was changed";
    }
}

// A copy saved before a reinstall opens with the key of that installation;
// a wrong key says so and changes nothing.
class CashBookCopyKey : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_paths.ensureFolders();
        writeBook(m_paths.cashDb(), QStringLiteral("Иванов"), QStringLiteral("Дача"),
                  QStringLiteral("100"), QString());
        writeBook(m_copy, QStringLiteral("Петров"), QStringLiteral("Баня"), QStringLiteral("4321"),
                  kOldKey);
        CashBookContext c;
        c.customer = QStringLiteral("Иванов");
        c.date = QDate(2025, 3, 1);
        m_window.prepare(c);
        ASSERT_EQ(m_window.entriesGrid()->rowCount(), 1);
    }
    void openCopy(const QString &key)
    {
        m_prompts.answerFileName(m_copy);
        m_prompts.answerText(key);
        m_window.findChild<QAction *>(QStringLiteral("spdOpenBook"))->trigger();
    }
    QString setting()
    {
        IniFile ini(m_paths.iniFile());
        return settings::cashbookFile.readOr(ini, QStringLiteral("none"));
    }

    const QString kOwnKey = QStringLiteral("0d6c1e2f-4a5b-4c7d-8e9f-a0b1c2d3e4f5");
    const QString kOldKey = QStringLiteral("9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d");
    test::RecordingPrompts m_prompts;
    test::TempFolder m_dir;
    WorkPaths m_paths {m_dir.path()};
    QString m_copy = m_dir.file(QStringLiteral("Sp/cashbase_01.02.2025.db"));
    Databases m_databases {m_paths, kOwnKey};
    CashBookWindow m_window {std::make_unique<CashBookModel>(m_databases),
                             std::make_unique<MobileCashLink>(m_databases)};
};

TEST_F(CashBookCopyKey, AWrongKeyChangesNothing)
{
    const QByteArray before = bytesOf(m_copy);
    openCopy(QStringLiteral("не тот ключ"));
    EXPECT_EQ(m_prompts.unanswered(), 0) << "the key was not asked for";
    ASSERT_EQ(m_prompts.texts(Kind::Text).size(), 1);
    EXPECT_TRUE(m_prompts.texts(Kind::Text).first().contains(QDir::toNativeSeparators(m_copy)));
    const QStringList said = m_prompts.messages();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said.first().contains(QStringLiteral("Ключ не подходит")))
        << said.first().toStdString();
    EXPECT_EQ(bytesOf(m_copy), before);
    EXPECT_EQ(setting(), QStringLiteral("none"));
    EXPECT_EQ(m_databases.cashBook().file(), m_paths.cashDb());
    EXPECT_EQ(column(m_window.entriesGrid(), CashBookWindow::FirstAmountColumn),
              QStringList {QStringLiteral("100")});
}

TEST_F(CashBookCopyKey, TheCopysOwnKeyOpensItAndNewCopiesTakeThisInstallationsKey)
{
    openCopy(kOldKey);
    EXPECT_EQ(m_prompts.unanswered(), 0) << "the key was not asked for";
    EXPECT_TRUE(m_prompts.messages().isEmpty()) << m_prompts.messages().join('\n').toStdString();
    EXPECT_EQ(setting(), m_copy);
    EXPECT_EQ(column(m_window.entriesGrid(), CashBookWindow::FirstAmountColumn),
              QStringList {QStringLiteral("4321")});
    auto *customers = child<QListWidget>(&m_window, "ListBoxZakaz");
    ASSERT_EQ(customers->count(), 1);
    EXPECT_EQ(customers->item(0)->text(), QStringLiteral("Петров"));

    // The next copy is one this installation opens.
    const QString next = m_dir.file(QStringLiteral("Sp/cashbase_02.03.2025.db"));
    m_prompts.answerFileName(next);
    m_window.findChild<QAction *>(QStringLiteral("spdSaveBook"))->trigger();
    EXPECT_TRUE(m_prompts.messages().isEmpty()) << m_prompts.messages().join('\n').toStdString();
    CashEncryption own(kOwnKey);
    own.setFile(next);
    EXPECT_EQ(own.check(), CashEncryption::kAes256);
}

TEST_F(CashBookCopyKey, TheKeyIsShownAndCopied)
{
    QAction *show = m_window.findChild<QAction *>(QStringLiteral("spdBackupKey"));
    ASSERT_TRUE(show);
    QApplication::clipboard()->clear();
    bool shown = false;
    m_prompts.answerDialog([&](QDialog &d) {
        auto *field = d.findChild<QLineEdit *>(QStringLiteral("EditBackupKey"));
        auto *copy = d.findChild<QPushButton *>(QStringLiteral("spdCopyKey"));
        EXPECT_TRUE(field && copy);
        if (field && copy) {
            shown = true;
            EXPECT_EQ(field->text(), kOwnKey);
            EXPECT_TRUE(field->isReadOnly());
            copy->click();
        }
        return int(QDialog::Accepted);
    });
    show->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(QApplication::clipboard()->text(), kOwnKey);
}

} // namespace
