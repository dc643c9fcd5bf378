/*
 * Tests that writeFileAtomically and copyFileAtomically keep the old file intact when a write
 * fails. FaultScope injects an errno at one step: create, write, sync, close, permissions or
 * rename. Each case then checks the old bytes, the folder listing and the wording of the error,
 * and finally repeats the write without the fault. Further tests cover real failures,
 * writeProblemIn's probe of a folder, and a conversion that must not replace the previous PDF.
 */
#include "office/FileWrite.h"
#include "FileFaults.h"
#include "office/DocumentConverter.h"
#include "office/Error.h"
#include "office/Workbook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace ruvo;
using test::bytes;
using test::FaultScope;
using test::filesIn;
using test::put;

namespace {

// One table of both writers, so every fault case runs against each of them.
struct Writer
{
    const char *what;
    std::function<void(const QString &target, const QByteArray &data)> write;
};

const Writer writers[] = {
    {"write",
     [](const QString &t, const QByteArray &d) {
         writeFileAtomically(t, d);
     }},
    {"copy",
     [](const QString &t, const QByteArray &d) {
         // The copy's source sits next to the target and is removed on success and on failure
         // alike, so the folder listing still matches.
         const QString source = t + QStringLiteral(".source");
         put(source, d);
         try {
             copyFileAtomically(source, t);
         } catch (...) {
             QFile::remove(source);
             throw;
         }
         QFile::remove(source);
     }},
};

} // namespace

// A failure at any step leaves the old file byte for byte, no temporary file,
// and an error that names the file and the cause.
TEST(FileWrite, AFailureAtAnyStepKeepsTheOldFile)
{
    // More than one chunk of the writer, so that a failure can come mid-way.
    QByteArray fresh(3 << 20, 'n');
    // 3 MiB spans several chunks. The different first byte lets a shifted or partial copy show up
    // as a mismatch.
    fresh[0] = 'N';
    // The third WriteFault field is the byte count the case names describe: 0, 7, or 1 MiB plus 5.
    // A null cause means the message ends with strerror's text for the errno. EDQUOT maps to the
    // disk-full text, and ENOENT at rename maps to the missing-folder text.
    const struct
    {
        const char *what;
        WriteFault fault;
        const char *cause;
    } cases[] = {
        {"temporary file refused", {WriteStep::Create, EACCES, 0}, "нет прав на запись"},
        {"disk full at once", {WriteStep::Write, ENOSPC, 0}, "на диске нет места"},
        {"disk full after a few bytes", {WriteStep::Write, ENOSPC, 7}, "на диске нет места"},
        {"disk full after a chunk",
         {WriteStep::Write, ENOSPC, (1 << 20) + 5},
         "на диске нет места"},
        {"sync fails", {WriteStep::Sync, EIO, 0}, nullptr}, // the system's own text
        {"close reports a lost write", {WriteStep::Close, EDQUOT, 0}, "на диске нет места"},
        {"permissions refused", {WriteStep::Permissions, EPERM, 0}, "нет прав на запись"},
        {"rename refused", {WriteStep::Rename, EACCES, 0}, "нет прав на запись"},
        {"folder gone before the rename", {WriteStep::Rename, ENOENT, 0}, "папка не существует"},
    };
    for (const Writer &w : writers) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(w.what) + ": " + c.what);
            QTemporaryDir dir;
            const QString target = dir.filePath(QStringLiteral("смета.xlsx"));
            put(target, "old content");
            // Taken after the old file exists, so any temporary file left over would change the
            // listing.
            const QStringList before = filesIn(dir.path());
            {
                FaultScope fault(c.fault);
                try {
                    w.write(target, fresh);
                    ADD_FAILURE() << "no error reported";
                } catch (const Error &e) {
                    EXPECT_EQ(e.code(), ErrorCode::File);
                    EXPECT_TRUE(e.message().contains(QStringLiteral("смета.xlsx")))
                        << e.message().toStdString();
                    const QString cause = c.cause
                        ? QString::fromUtf8(c.cause)
                        : QString::fromLocal8Bit(std::strerror(c.fault.error));
                    // The cause comes last in the message, after the file's name.
                    EXPECT_TRUE(e.message().endsWith(cause)) << e.message().toStdString();
                }
            }
            EXPECT_EQ(bytes(target), QByteArray("old content"));
            EXPECT_EQ(filesIn(dir.path()), before);

            // Without the fault the same write goes through.
            w.write(target, fresh);
            EXPECT_EQ(bytes(target), fresh);
            EXPECT_EQ(filesIn(dir.path()), before);
        }
    }
}

TEST(FileWrite, RealFailuresNameTheirCause)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("нет папки/смета.xlsx"));
    try {
        writeFileAtomically(missing, "x");
        ADD_FAILURE() << "no error reported";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("папка не существует")))
            << e.message().toStdString();
    }
    const QString folder = dir.filePath(QStringLiteral("папка.pdf"));
    // The target is a non-empty directory: the write must fail and leave the directory and its
    // contents in place.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/внутри")));
    EXPECT_THROW(writeFileAtomically(folder, "x"), Error);
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/внутри")).isDir());
    // A copy from a missing source throws and creates no target.
    EXPECT_THROW(copyFileAtomically(dir.filePath(QStringLiteral("нет.pdf")),
                                    dir.filePath(QStringLiteral("копия.pdf"))),
                 Error);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("копия.pdf"))));
}

TEST(FileWrite, WriteProblemOfAFolder)
{
    QTemporaryDir dir;
    // A writable folder gives an empty string, and the probe leaves no file behind.
    EXPECT_EQ(writeProblemIn(dir.path()), QString());
    EXPECT_EQ(filesIn(dir.path()), QStringList());
    EXPECT_EQ(writeProblemIn(dir.filePath(QStringLiteral("нет"))),
              QStringLiteral("папка не существует"));
    for (const WriteStep step : {WriteStep::Create, WriteStep::Write, WriteStep::Sync}) {
        // ENOSPC at create, write or sync gives the same disk-full text, and no probe file is
        // left.
        FaultScope fault({step, ENOSPC, 0});
        EXPECT_EQ(writeProblemIn(dir.path()), QStringLiteral("на диске нет места"));
        EXPECT_EQ(filesIn(dir.path()), QStringList());
    }
}

// A converted document replaces the one of the last conversion only once it
// is whole: one that cannot be written leaves the last one in place.
TEST(FileWrite, ConversionKeepsThePreviousOutput)
{
    if (office::DocumentConverter::program().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("смета.xlsx"));
    office::Workbook book;
    book.addSheet(QStringLiteral("Смета"))->setText(1, 1, QStringLiteral("Итого"));
    book.save(input);
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    const QString pdf = out + QStringLiteral("/смета.pdf");
    put(pdf, "%PDF-1.4 the previous one");

    office::ConversionResult r;
    {
        // The fault hits after 100 bytes of the converted PDF have been written.
        FaultScope fault({WriteStep::Write, ENOSPC, 100});
        r = office::DocumentConverter::convert(input, out, QStringLiteral("pdf"));
    }
    EXPECT_NE(r.status, office::ConversionResult::Status::Ok);
    EXPECT_TRUE(r.errorText.endsWith(QStringLiteral("на диске нет места")))
        << r.errorText.toStdString();
    EXPECT_EQ(bytes(pdf), QByteArray("%PDF-1.4 the previous one"));
    // Only the previous PDF remains in the output folder, with no temporary file.
    EXPECT_EQ(filesIn(out), QStringList({QStringLiteral("смета.pdf")}));
}
