/*
 * Fills a template by replacing each given key with its value and writes the result. A .txt file
 * is handled as plain text. .doc and .rtf are first turned into .docx in a temporary folder by
 * DocumentConverter, then go, like .docx, through DocxDocument's load, replace and save. The path
 * actually written is returned; for .doc and .rtf it differs from the one asked for.
 */
#include "office/TemplateFiller.h"

#include "office/DocumentConverter.h"
#include "office/DocxDocument.h"
#include "office/Error.h"
#include "office/FileWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

namespace ruvo::office {

QString TemplateFiller::fill(const QString &templatePath, const QString &output,
                             const QList<QPair<QString, QString>> &values)
{
    const QFileInfo info(templatePath);
    const QString ext = info.suffix().toLower();
    if (ext == u"txt") {
        QFile in(templatePath);
        if (!in.open(QIODevice::ReadOnly))
            throw Error(ErrorCode::Document,
                        QStringLiteral("Не удалось открыть файл «%1»: %2.")
                            .arg(info.fileName(), in.errorString()));
        const QByteArray raw = in.readAll();
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8.decode(raw);
        // Any invalid UTF-8 sequence makes the whole file decode again as windows-1251, or as
        // Latin-1 where that codec is unavailable.
        if (utf8.hasError()) {
            // Older templates were written in the Windows Cyrillic code page.
            QStringDecoder cp1251("windows-1251");
            text = cp1251.isValid() ? cp1251.decode(raw) : QString::fromLatin1(raw);
        }
        // Pairs are applied in list order to the whole text, so a later key also matches text put
        // in by an earlier value.
        for (const auto &[key, value] : values)
            text.replace(key, value);
        // The output is UTF-8 whatever the template's encoding was.
        writeFileAtomically(output, text.toUtf8());
        return output;
    }
    QString source = templatePath;
    QString target = output;
    // The folder and the converted file in it are removed when work goes out of scope, after save
    // has run.
    QTemporaryDir work;
    if (ext == u"doc" || ext == u"rtf") {
        if (!work.isValid())
            throw Error(
                ErrorCode::Document,
                QStringLiteral("Не удалось создать временную папку: %1").arg(work.errorString()));
        const ConversionResult r
            = DocumentConverter::convert(templatePath, work.path(), QStringLiteral("docx"));
        if (r.status == ConversionResult::Status::NotInstalled)
            throw Error(
                ErrorCode::Document,
                QStringLiteral(
                    "Шаблоны .doc и .rtf открываются через LibreOffice, а он не установлен. "
                    "Сохраните шаблон в формате .docx."));
        if (r.status != ConversionResult::Status::Ok)
            throw Error(ErrorCode::Document,
                        QStringLiteral("Не удалось преобразовать шаблон «%1»: %2")
                            .arg(info.fileName(), r.errorText));
        source = r.outputPath;
        const QFileInfo o(output);
        // Keeps the output's folder and base name with .docx, e.g. /x/contract.doc becomes
        // /x/contract.docx.
        target = o.absolutePath() + u'/' + o.completeBaseName() + QStringLiteral(".docx");
    } else if (ext != u"docx") {
        throw Error(
            ErrorCode::Document,
            QStringLiteral("Шаблон «%1» не поддерживается: нужен .docx, .doc, .rtf или .txt.")
                .arg(info.fileName()));
    }
    DocxDocument doc;
    doc.load(source);
    doc.replace(values);
    doc.save(target);
    return target;
}

} // namespace ruvo::office
