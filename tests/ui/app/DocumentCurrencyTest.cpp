// The currency of the document: what the window starts with, what opening a
// document sets, and the words the total is spelled with.
#include "core/TestSupport.h"
#include "core/common/AmountInWords.h"
#include "core/estimate/EstimateFile.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"
#include "ui/UiTestSupport.h"
#include "ui/catalogue/CataloguePanel.h"
#include "ui/estimate/DocumentParamsDialog.h"
#include "ui/estimate/EstimateModel.h"
#include "ui/estimate/EstimateTab.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>

using namespace ruvo;

namespace {

enum Currency { Ruble = 0, Dollar = 1 };

// The window started with a currency stored at the last close, and
// whatever else the working folder should hold before the start.
struct CurrencyWindow : test::MainWindowFixture
{
    explicit CurrencyWindow(int storedCurrency,
                            const std::function<void(const WorkPaths &)> &more = {})
        : MainWindowFixture(QSize(1300, 900), [&](const WorkPaths &p) {
              p.ensureFolders();
              IniFile ini(p.iniFile());
              settings::currency.write(ini, storedCurrency);
              if (more)
                  more(p);
          })
    { }

    QComboBox *catalogueBox() const
    {
        return window->cataloguePanel()->findChild<QComboBox *>(QStringLiteral("EditValuta"));
    }
    QComboBox *paramsBox() const
    {
        return window->parametersWindow()->findChild<QComboBox *>(QStringLiteral("EditValuta"));
    }
    QString words() const
    {
        return window->findChild<QLabel *>(QStringLiteral("LabelInWord"))->text();
    }
    // The user picks a currency in the catalogue's box.
    void choose(int index)
    {
        catalogueBox()->setCurrentIndex(index);
        emit catalogueBox()->activated(index);
    }
    void setPrice(const QString &qty, const QString &price)
    {
        EstimateModel *m = window->estimateTab()->model();
        m->setData(m->index(0, colNameRabDoc), QStringLiteral("Стяжка"), Qt::EditRole);
        m->setData(m->index(0, colKolvoDoc), qty, Qt::EditRole);
        m->setData(m->index(0, colPriceDoc), price, Qt::EditRole);
    }
    int storedCurrency(const QString &file)
    {
        QTemporaryDir scratch;
        const WorkPaths paths(scratch.path());
        paths.ensureFolders();
        Databases module(paths);
        const Expected<OpenedFile> opened
            = EstimateFile::open(module, nullptr, file, DocumentParams());
        EXPECT_TRUE(opened.hasValue()) << opened.outcome().message().toStdString();
        return opened ? opened->params.currency : -1;
    }
};

TEST(DocumentCurrency, StoredCurrencyIsTheDocumentsAtStart)
{
    CurrencyWindow w(Dollar);
    EXPECT_EQ(w.catalogueBox()->currentIndex(), Dollar);
    EXPECT_EQ(w.session->params().currency, Dollar);
    EXPECT_EQ(w.paramsBox()->currentIndex(), Dollar);
    EXPECT_FALSE(w.session->isModified());
    w.setPrice(QStringLiteral("3"), QStringLiteral("7"));
    EXPECT_EQ(w.words(), QStringLiteral("Двадцать один доллар США, 00 центов"));
    // Saved as a dollar document.
    const QString file = w.dir.filePath(QStringLiteral("Sm/доллары.sim"));
    ASSERT_TRUE(w.window->saveTo(file).succeeded());
    EXPECT_EQ(w.storedCurrency(file), Dollar);
}

TEST(DocumentCurrency, OpeningADocumentSetsTheCurrencyBoxes)
{
    CurrencyWindow w(Ruble);
    w.setPrice(QStringLiteral("2"), QStringLiteral("50"));
    const QString file = w.dir.filePath(QStringLiteral("Sm/рубли.sim"));
    ASSERT_TRUE(w.window->saveTo(file).succeeded());
    w.window->createDocument();

    // Dollars chosen for the next document; the rouble one is opened.
    w.choose(Dollar);
    EXPECT_EQ(w.session->params().currency, Dollar);
    w.session->setModified(false);
    ASSERT_TRUE(w.window->openFile(file));
    EXPECT_EQ(w.catalogueBox()->currentIndex(), Ruble);
    EXPECT_EQ(w.window->cataloguePanel()->currency(), Ruble);
    EXPECT_EQ(w.paramsBox()->currentIndex(), Ruble);
    EXPECT_EQ(w.session->params().currency, Ruble);
    EXPECT_EQ(w.words(), QStringLiteral("Сто рублей, 00 копеек"));
    EXPECT_FALSE(w.session->isModified());

    // Saving keeps it a rouble document.
    w.setPrice(QStringLiteral("3"), QStringLiteral("50"));
    ASSERT_TRUE(w.window->saveDocument().succeeded());
    EXPECT_EQ(w.storedCurrency(file), Ruble);

    // A dollar document opened over it turns the boxes back to dollars.
    w.choose(Dollar);
    const QString dollars = w.dir.filePath(QStringLiteral("Sm/доллары.sim"));
    ASSERT_TRUE(w.window->saveTo(dollars).succeeded());
    w.choose(Ruble);
    w.session->setModified(false);
    ASSERT_TRUE(w.window->openFile(dollars));
    EXPECT_EQ(w.catalogueBox()->currentIndex(), Dollar);
    EXPECT_EQ(w.words(), QStringLiteral("Сто пятьдесят долларов США, 00 центов"));
}

// The words are data: the user's list is spelled, a broken one is replaced
// by the built-in list and the status bar says so.
TEST(DocumentCurrency, WordsFollowTheUsersListOrSayWhyNot)
{
    CurrencyWindow w(Ruble, [](const WorkPaths &p) {
        QStringList lines = AmountInWords::defaultWordList(AmountInWords::Ruble);
        lines.replaceInStrings(QStringLiteral("Currency=рубль;рубля;рублей"),
                               QStringLiteral("Currency=рубль РФ;рубля РФ;рублей РФ"));
        QFile ruble(QDir(p.sh()).filePath(QStringLiteral("Ruble.lng")));
        ASSERT_TRUE(ruble.open(QIODevice::WriteOnly));
        ruble.write(lines.join(QLatin1Char('\n')).toUtf8());
        QFile dollar(QDir(p.sh()).filePath(QStringLiteral("Dollar.lng")));
        ASSERT_TRUE(dollar.open(QIODevice::WriteOnly));
        dollar.write("One=один\n");
    });
    w.setPrice(QStringLiteral("5"), QStringLiteral("-2"));
    EXPECT_EQ(w.words(), QStringLiteral("Минус десять рублей РФ, 00 копеек"));
    EXPECT_TRUE(w.window->statusLabel()->text().isEmpty()
                || !w.window->statusLabel()->text().contains(QStringLiteral("Ruble.lng")));

    w.choose(Dollar);
    EXPECT_EQ(w.words(), QStringLiteral("Минус десять долларов США, 00 центов"));
    const QString status = w.window->statusLabel()->text();
    EXPECT_TRUE(status.contains(QStringLiteral("Dollar.lng"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("встроенному списку"))) << status.toStdString();
}

} // namespace
