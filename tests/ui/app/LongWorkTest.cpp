// The document commands that hand work to the converter (the office, as
// «PDF через LibreOffice» asks): the window keeps answering while it runs,
// shows that it is busy, and reports why a print did not happen.
#include "core/data/Databases.h"
#include "office/DocumentConverter.h"
#include "ui/UiTestSupport.h"
#include "ui/app/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <optional>

using namespace ruvo;

namespace {

// Stands in for the desktop's viewer: a test must not start one.
class OpenedFiles : public QObject
{
    Q_OBJECT
public:
    // Registers this object as the handler for every file URL, so QDesktopServices::openUrl on a
    // local file calls open instead of starting a viewer. The destructor removes the handler, so
    // later code gets the default behaviour back.
    OpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    // Local paths of the file URLs opened while this object lives, in the order they were opened.
    // Tests compare this list with the single PDF they expect.
    QStringList paths;

public slots:
    // This slot is reached by its name through the handler registration in the constructor.
    // Renaming it would silently stop the redirection.
    void open(const QUrl &url) { paths << url.toLocalFile(); }
};

// A window over an estimate of `positions` priced positions.
struct Estimate : test::MainWindowFixture
{
    // Row i gets the number 1-1-(i+1), quantity i+2 and price 150,5 with a comma decimal. For
    // example, the default 20 rows have quantities 2 to 21. Totals are computed after setRows, so
    // the window starts with sums that match the grid.
    explicit Estimate(int positions = 20)
    {
        QList<EstimateRow> rows;
        for (int i = 0; i < positions; ++i) {
            EstimateRow r;
            r.cell(colNumRasDoc) = QStringLiteral("1-1-%1").arg(i + 1);
            r.cell(colNameRabDoc) = QStringLiteral("Работа номер %1").arg(i + 1);
            r.cell(colEdIzmDoc) = QStringLiteral("м2");
            r.cell(colKolvoDoc) = QString::number(i + 2);
            r.cell(colPriceDoc) = QStringLiteral("150,5");
            rows << r;
        }
        session->grid().setRows(rows);
        window->computeTotals();
    }
    // Finds an action by its object name and returns null when none matches. Callers should pass
    // only names the window defines.
    QAction *action(const char *name) const
    {
        return window->findChild<QAction *>(QString::fromLatin1(name));
    }
};

// A stand-in for LibreOffice, first on PATH while it lives: a script that
// notes each run and then does `behaviour`, with $outdir and $base (the
// input's base name) set. Without a behaviour there is no converter at all.
class FakeConverter
{
public:
    // The current PATH is saved before anything else so the destructor can restore it. A null
    // behaviour writes no script and sets PATH to the empty temporary folder alone, so no soffice
    // can be found. Any non-null behaviour, even an empty one, writes the script and keeps the old
    // PATH after the folder.
    explicit FakeConverter(const QString &behaviour = QString()) : m_path(qgetenv("PATH"))
    {
        if (!behaviour.isNull()) {
            QFile script(m_dir.filePath(QStringLiteral("soffice")));
            EXPECT_TRUE(script.open(QIODevice::WriteOnly));
            // The script appends its own pid ($$) to the runs file and reads --outdir's value. It
            // takes the last other argument as the input and strips one extension from its file
            // name to get $base. Then it runs the behaviour text put in as %2.
            script.write(
                QStringLiteral(
                    "#!/bin/sh\n"
                    "echo $$ >> '%1'\n"
                    "while [ $# -gt 0 ]; do\n"
                    "  case \"$1\" in --outdir) outdir=\"$2\"; shift;; *) input=\"$1\";; esac\n"
                    "  shift\n"
                    "done\n"
                    "base=$(basename \"$input\"); base=\"${base%.*}\"\n"
                    "%2\n")
                    .arg(runsFile(), behaviour)
                    .toUtf8());
            script.close();
            // Owner execute permission is needed for the shell to run the script when it is found
            // on PATH.
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH",
                m_dir.path().toLocal8Bit() + (behaviour.isNull() ? QByteArray() : ':' + m_path));
    }
    // Puts the saved PATH back. Copying is deleted so that two objects can never both restore it.
    ~FakeConverter() { qputenv("PATH", m_path); }
    FakeConverter(const FakeConverter &) = delete;
    FakeConverter &operator=(const FakeConverter &) = delete;

    // The same path is baked into the script at construction and read by runs(). It lies inside
    // the temporary folder, so it disappears with the object.
    QString runsFile() const { return m_dir.filePath(QStringLiteral("runs")); }
    // The process ids of the runs so far.
    QStringList runs() const
    {
        // A missing file means the script has not run yet, so the result is an empty list.
        QFile f(runsFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Each run writes one pid per line. SkipEmptyParts drops the empty piece after the final
        // newline, so size() equals the number of runs.
        return QString::fromLatin1(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

// A converter's behaviour that writes a one-page PDF, kept in `dir`.
QString writesPdf(const QTemporaryDir &dir)
{
    // The test draws the PDF once into dir, and the behaviour only copies it, so the fake
    // converter yields a real PDF from a plain shell command. dir must outlive every run of the
    // converter that uses this behaviour.
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    QPdfWriter writer(pdf);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&writer);
    p.drawText(QRect(0, 0, writer.width(), writer.height() / 2), Qt::AlignCenter,
               QStringLiteral("Смета"));
    p.end();
    // Copies to $outdir/$base.pdf, the name the script derives from its input. For example, an
    // input of /tmp/x/smeta.xlsx with --outdir /out yields /out/smeta.pdf.
    return QStringLiteral("cp '%1' \"$outdir/$base.pdf\"").arg(pdf);
}

// Processes events until `done` holds or `ms` pass.
bool waitFor(const std::function<bool()> &done, int ms = 120000)
{
    // Events are processed in slices of at most 20 ms. done is checked once more after the loop,
    // so the result reflects the state at the timeout. The default limit is 120000 ms.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(LongWork, WindowKeepsAnsweringWhileThePdfIsMade)
{
    // This test uses the real converter program rather than FakeConverter, so it is skipped when
    // none is found.
    if (office::DocumentConverter::program().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    Estimate w;
    test::SheetsThroughOffice office; // after the start, which reads the setting
    OpenedFiles opened;
    // A heartbeat on the UI thread: its longest pause is how long the window
    // stood still.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    int beatsWhileConverting = 0;
    QString pdf;
    QTimer heartbeat;
    heartbeat.setInterval(10);
    // Each tick records the gap since the previous one. With a 10 ms interval, a longest gap of
    // 500 ms means the event loop stood still for about that long. Ticks that fall while the
    // window is busy are counted separately.
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (w.window->isBusy())
            ++beatsWhileConverting;
    });
    heartbeat.start();
    // last is reset just before the command, so the setup time above is not counted as a pause.
    last = clock.elapsed();

    QElapsedTimer call;
    call.start();
    // blocked measures how long the command itself took to return. Together with busyAfterCall, it
    // shows whether the conversion continued after the return.
    w.window->exportDocument(MainWindow::ExportAction::Pdf);
    const qint64 blocked = call.elapsed();
    const bool busyAfterCall = w.window->isBusy();
    ASSERT_TRUE(waitFor([&] { return !w.window->isBusy(); }));
    const qint64 total = call.elapsed();
    heartbeat.stop();
    // The gap after the last tick is counted too, in case the loop stalled at the very end.
    longest = std::max(longest, clock.elapsed() - last);

    // The timings are printed for information only. The checks are the busy flag after the call
    // and more than 10 heartbeats while busy, that is at least about 100 ms of a responsive window
    // during the conversion.
    std::printf("PDF export of %d positions: command returned after %lld ms, longest UI pause "
                "%lld ms, result after %lld ms\n",
                20, qint64(blocked), qint64(longest), qint64(total));
    EXPECT_TRUE(busyAfterCall) << "the conversion ran inside the command";
    EXPECT_GT(beatsWhileConverting, 10);
    EXPECT_TRUE(w.prompts.messages().isEmpty()) << w.prompts.messages().join(u'\n').toStdString();
    // Exactly one PDF may land in the document folder. It must be larger than 1000 bytes and be
    // the only file handed to the viewer.
    const QStringList pdfs = QDir(w.paths.sm()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    ASSERT_EQ(pdfs.size(), 1);
    pdf = QDir(w.paths.sm()).filePath(pdfs.first());
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    EXPECT_EQ(opened.paths, QStringList {pdf});
    EXPECT_EQ(w.window->statusLabel()->text(), QStringLiteral("Документ сохранён: %1").arg(pdf));
}

TEST(LongWork, BusyWhileTheConverterRuns)
{
    QTemporaryDir pages;
    // The fake sleeps 1 s before writing its PDF, which leaves time to check the busy state and to
    // try repeat commands.
    FakeConverter slow(QStringLiteral("sleep 1\n") + writesPdf(pages));
    Estimate w;
    test::SheetsThroughOffice office;
    OpenedFiles opened;
    // These are the document commands that must all be disabled while the conversion runs and
    // enabled again afterwards.
    const char *commands[]
        = {"spdPreView", "spdPrint", "spdPDF", "spdExcel", "spdMail", "MSendMail"};
    for (const char *name : commands)
        ASSERT_TRUE(w.action(name)->isEnabled()) << name;

    w.window->exportDocument(MainWindow::ExportAction::Pdf);
    ASSERT_TRUE(w.window->isBusy());
    // Told how: the cursor, the command's name, and no way to start it twice.
    ASSERT_TRUE(QApplication::overrideCursor());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    EXPECT_EQ(w.window->statusLabel()->text(), QStringLiteral("Экспорт в формат PDF…"));
    for (const char *name : commands)
        EXPECT_FALSE(w.action(name)->isEnabled()) << name;
    // Repeat requests while busy. The single run recorded afterwards shows that neither started
    // another conversion.
    w.window->exportDocument(MainWindow::ExportAction::Print);
    w.window->exportDocument(MainWindow::ExportAction::Pdf);

    ASSERT_TRUE(waitFor([&] { return !w.window->isBusy(); }, 30000));
    EXPECT_EQ(slow.runs().size(), 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    for (const char *name : commands)
        EXPECT_TRUE(w.action(name)->isEnabled()) << name;
    // The test never sets the output name, so it is taken from what the viewer received. If
    // nothing was opened, value(0) is empty, and the endsWith check below fails.
    const QString pdf = QDir(w.paths.sm()).filePath(QFileInfo(opened.paths.value(0)).fileName());
    EXPECT_TRUE(pdf.endsWith(QStringLiteral(".pdf"))) << pdf.toStdString();
    EXPECT_TRUE(QFileInfo::exists(pdf));
    EXPECT_EQ(w.window->statusLabel()->text(), QStringLiteral("Документ сохранён: %1").arg(pdf));
    EXPECT_TRUE(w.prompts.messages().isEmpty()) << w.prompts.messages().join(u'\n').toStdString();
}

TEST(LongWork, ClosingTheWindowStopsTheConverter)
{
    // exec replaces the shell with sleep, so the recorded pid is the sleeping process itself. Its
    // /proc entry then shows whether closing the window ended it.
    FakeConverter slow(QStringLiteral("exec sleep 60"));
    Estimate w;
    test::SheetsThroughOffice office;
    // Any save question on close is answered No, so the close is not held up by a dialog.
    w.prompts.defaultYesNoCancel = Prompts::Answer::No;
    w.window->exportDocument(MainWindow::ExportAction::Pdf);
    ASSERT_TRUE(w.window->isBusy());
    // Waits until the script has really started. Otherwise close could run before there is a
    // process to stop.
    ASSERT_TRUE(waitFor([&] { return !slow.runs().isEmpty(); }, 10000));

    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(w.window->close());
    // Closing must take under 5 s, although the converter would otherwise sleep for 60 s.
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_FALSE(w.window->isBusy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The converter is gone, not left running without its window.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/") + slow.runs().first()));
    EXPECT_TRUE(QDir(w.paths.sm()).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty());
    EXPECT_TRUE(w.prompts.messages().isEmpty()) << w.prompts.messages().join(u'\n').toStdString();
}

TEST(LongWork, AFailedPrintSaysWhy)
{
    // A default printer could receive a real job, so the test runs only when there is none.
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "a printer is installed: the test would print";
    QTemporaryDir folder;
    // A printer that cannot write where it is sent.
    const QString unwritable = folder.filePath(QStringLiteral("нет такой папки/печать.pdf"));
    struct Case
    {
        const char *what;
        bool throughOffice;
        std::optional<QString> converter; // none: not installed
        QString message;
    };
    // Each case pairs a route (through the office or not) with a converter behaviour. nullopt
    // becomes a null string, so FakeConverter leaves no soffice on PATH. The expected warning
    // names either the converter's problem or the printer's path.
    const Case cases[] = {
        {"not installed", true, std::nullopt,
         QStringLiteral("Документ не напечатан. Программа LibreOffice не установлена.")},
        {"conversion fails", true,
         QStringLiteral("echo 'Error: source file could not be loaded'; exit 1"),
         QStringLiteral("Документ не напечатан. Не удалось создать PDF: Преобразование не удалось. "
                        "LibreOffice не смог прочитать файл.")},
        {"the printer refuses the job", false, std::nullopt,
         QStringLiteral("Документ не напечатан. Принтер «%1» не принял задание.").arg(unwritable)},
        {"the office's PDF, the printer refuses the job", true, writesPdf(folder),
         QStringLiteral("Документ не напечатан. Принтер «%1» не принял задание.").arg(unwritable)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh converter, a three-row window and office setting are built for each case, so
        // PATH and window state never carry over between cases.
        FakeConverter converter(c.converter.value_or(QString()));
        Estimate w(3);
        std::optional<test::SheetsThroughOffice> office;
        if (c.throughOffice)
            office.emplace();
        // The answer sends the printer's output to a PDF file at the unwritable path and accepts.
        // Any dialog other than the print dialog fails the case and is rejected.
        w.prompts.answerDialog([&](QDialog &d) {
            auto *dialog = qobject_cast<QPrintDialog *>(&d);
            EXPECT_TRUE(dialog) << d.objectName().toStdString();
            if (!dialog)
                return int(QDialog::Rejected);
            dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog->printer()->setOutputFileName(unwritable);
            return int(QDialog::Accepted);
        });
        w.window->exportDocument(MainWindow::ExportAction::Print);
        ASSERT_TRUE(waitFor([&] { return !w.window->isBusy(); }, 30000));
        // Exactly one warning is expected, equal to the case's message. The message names the
        // unwritable path only in the two cases where printing was reached; in the others the
        // queued dialog answer stays unused, so one remains unanswered.
        EXPECT_EQ(w.prompts.texts(test::RecordingPrompts::Kind::Warn), QStringList {c.message});
        // The print dialog comes only when there is something to print.
        EXPECT_EQ(w.prompts.unanswered(), c.message.contains(unwritable) ? 0 : 1);
        // The print's own files went with it.
        EXPECT_TRUE(QDir(w.paths.sm()).entryList(QDir::Files).isEmpty());
    }
}

// A print whose dialog is cancelled prints nothing and says nothing.
TEST(LongWork, ACancelledPrintDialogPrintsNothing)
{
    // No dialog answer is queued here. The one recorded dialog prompt shows that the print dialog
    // appeared, and afterwards there must be no message and no file.
    Estimate w(3);
    w.window->exportDocument(MainWindow::ExportAction::Print);
    ASSERT_TRUE(waitFor([&] { return !w.window->isBusy(); }, 30000));
    ASSERT_EQ(w.prompts.texts(test::RecordingPrompts::Kind::Dialog).size(), 1);
    EXPECT_TRUE(w.prompts.messages().isEmpty()) << w.prompts.messages().join(u'\n').toStdString();
    EXPECT_TRUE(QDir(w.paths.sm()).entryList(QDir::Files).isEmpty());
}

} // namespace

#include "LongWorkTest.moc"
