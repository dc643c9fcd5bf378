/*
 * Helpers for the office tests. They run external tools as child processes found through
 * RequiredTools: a Python with openpyxl, LibreOffice and pdftotext. They also build xlsx packages
 * from a map of part paths to bytes, and check the XML of unpacked parts. makePackage and unpack
 * share that map shape, so a test can build a package, load it, save it, unpack the result and run
 * xmlProblems over it. Each tool call blocks until its process ends or its timeout passes.
 */
#include "OfficeTestTools.h"

#include "RequiredTools.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>

#include "office/Workbook.h"
#include "office/ZipPackage.h"

namespace ruvo::office::test {

QString openpyxlPython()
{
    return ::ruvo::test::toolPath(::ruvo::test::Tool::Openpyxl);
}

QString runPython(const QString &script, const QStringList &args, QString *error)
{
    // The interpreter gets -c, the script, then args, so the script sees args as sys.argv[1:]. A
    // 60-second timeout and a nonzero exit code both return an empty string and, when error is
    // given, the standard error text. An empty result alone therefore does not tell a failure from
    // a script that printed nothing.
    QProcess p;
    p.start(openpyxlPython(), QStringList {QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString libreOfficeConvert(const QString &input, const QString &format, const QString &outDir,
                           QString *error)
{
    // Each call gets a fresh LibreOffice user profile in a temporary directory, passed as a file
    // URL. The directory is removed when the function returns, so no profile state carries from
    // one conversion to the next.
    QTemporaryDir profile;
    QProcess p;
    p.start(
        ::ruvo::test::toolPath(::ruvo::test::Tool::LibreOffice),
        {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
         QStringLiteral("--headless"), QStringLiteral("--norestore"),
         QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outDir, input});
    // A conversion gets three minutes. One that is still running is killed and reported as
    // "timeout".
    if (!p.waitForFinished(180000)) {
        p.kill();
        if (error)
            *error = QStringLiteral("timeout");
        return {};
    }
    // Success is judged by the output file existing, not by the exit code. The extension is the
    // format up to its first colon: "pdf:writer_pdf_Export" gives "pdf". Input "/tmp/a.b.xlsx"
    // then gives outDir/a.b.pdf, since completeBaseName drops only the last suffix.
    const QString ext = format.section(u':', 0, 0);
    const QString out = QDir(outDir).filePath(QFileInfo(input).completeBaseName() + u'.' + ext);
    if (!QFileInfo::exists(out)) {
        if (error)
            *error = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return {};
    }
    return out;
}

QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(::ruvo::test::toolPath(::ruvo::test::Tool::Pdftotext),
            {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // -layout keeps the page's columns in place in the text, and "-" sends the text to standard
    // output.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString dataPath(const QString &name)
{
    // RUVO_TEST_DATA_DIR is a string literal macro, joined with "/office/" at compile time.
    return QStringLiteral(RUVO_TEST_DATA_DIR "/office/") + name;
}

QByteArray makePackage(QMap<QString, QByteArray> parts)
{
    const QString rel
        = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
    // parts is taken by value, so the defaults go into a copy. A part the caller supplied is never
    // replaced by a default.
    if (!parts.contains(QStringLiteral("[Content_Types].xml")))
        parts.insert(QStringLiteral("[Content_Types].xml"),
                     "<?xml version=\"1.0\"?><Types "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                     "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                     "<Default Extension=\"rels\" "
                     "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                     "</Types>");
    if (!parts.contains(QStringLiteral("_rels/.rels")))
        parts.insert(QStringLiteral("_rels/.rels"),
                     ("<?xml version=\"1.0\"?><Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" Type=\""
                      + rel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>")
                         .toUtf8());
    // Sheets are numbered from 1 and the loop stops at the first gap: with sheet1, sheet2 and
    // sheet4 present, only rId1 and rId2 are written.
    if (!parts.contains(QStringLiteral("xl/_rels/workbook.xml.rels"))) {
        QString rels = QStringLiteral(
            "<?xml version=\"1.0\"?><Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
        for (int n = 1; parts.contains(QStringLiteral("xl/worksheets/sheet%1.xml").arg(n)); ++n)
            rels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2worksheet\" "
                                   "Target=\"worksheets/sheet%1.xml\"/>")
                        .arg(n)
                        .arg(rel);
        // Styles and shared strings are linked when either the lower-case or the capitalised
        // spelling is present under xl/. The multi-argument arg fills %1, %2 and %3 in one pass,
        // so "styles" gives Id "xstyles" and a Type that ends in "styles".
        for (const char *extra : {"styles", "sharedStrings"}) {
            const QString name = QLatin1StringView(extra) + QStringLiteral(".xml");
            for (const QString &variant : {name, name.at(0).toUpper() + name.mid(1)}) {
                if (parts.contains(QStringLiteral("xl/") + variant))
                    rels += QStringLiteral("<Relationship Id=\"x%1\" Type=\"%2%1\" Target=\"%3\"/>")
                                .arg(QLatin1StringView(extra), rel, name);
            }
        }
        parts.insert(QStringLiteral("xl/_rels/workbook.xml.rels"),
                     (rels + QStringLiteral("</Relationships>")).toUtf8());
    }
    QList<QPair<QString, QByteArray>> entries;
    // QMap iterates sorted by path, so the entries reach ZipPackage in key order.
    for (auto it = parts.cbegin(); it != parts.cend(); ++it)
        entries.append({it.key(), it.value()});
    return ZipPackage::write(entries, 1);
}

QMap<QString, QByteArray> unpack(const QByteArray &xlsx)
{
    // Reads with the per-part and whole-package limits that Workbook declares.
    return ZipPackage::read(xlsx, Workbook::MaxPartSize, Workbook::MaxPackageSize);
}

QStringList xmlProblems(const QMap<QString, QByteArray> &parts)
{
    QStringList problems;
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        const QString &path = it.key();
        // Only XML-bearing parts are parsed. Images and other binary parts are skipped.
        if (!path.endsWith(u".xml") && !path.endsWith(u".rels") && !path.endsWith(u".vml"))
            continue;
        QXmlStreamReader r(it.value());
        bool first = true;
        while (!r.atEnd()) {
            // Only the first start element, the root, has its namespace checked. The loop still
            // reads to the end so that an error anywhere in the part is reported.
            if (r.readNext() == QXmlStreamReader::StartElement && first) {
                first = false;
                const bool spreadsheet = path.startsWith(u"xl/worksheets/sheet")
                    || path == u"xl/workbook.xml" || path == u"xl/styles.xml"
                    || path == u"xl/sharedStrings.xml";
                if (spreadsheet
                    && r.namespaceUri()
                        != u"http://schemas.openxmlformats.org/spreadsheetml/2006/main")
                    problems << path + QStringLiteral(": root <") + r.qualifiedName().toString()
                            + QStringLiteral("> in namespace \"") + r.namespaceUri().toString()
                            + u'"';
            }
        }
        // .vml is not namespace-clean XML in any writer; only well-formedness counts.
        if (r.hasError()
            && !(path.endsWith(u".vml") && r.error() == QXmlStreamReader::NotWellFormedError
                 && r.errorString().contains(u"amespace")))
            problems << path + QStringLiteral(": ") + r.errorString()
                    + QStringLiteral(" at line %1").arg(r.lineNumber());
    }
    return problems;
}

} // namespace ruvo::office::test
