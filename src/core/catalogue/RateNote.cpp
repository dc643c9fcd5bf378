/*
 * Keeps the note printed under an exported rate list in "prim.txt" inside the given folder, with
 * built-in default lines. write() joins the lines with "\n" and adds a final newline; read() turns
 * CRLF into LF, drops one trailing newline and splits on "\n", so written lines read back as they
 * were.
 */
#include "core/catalogue/RateNote.h"

#include "core/common/TextUtil.h"
#include "office/FileWrite.h"

#include <QDir>
#include <QFile>

namespace ruvo::RateNote {

QStringList defaultLines()
{
    return {QStringLiteral("Данные расценки действуют при высоте проведения работ до 3 м."),
            QStringLiteral("При высоте от 3м  до 5 м  применяется коэффициент 1,5-1,7."),
            QStringLiteral(
                "Расходные материалы: кисти, валики, сверла, пилки, круги оплачивает заказчик."),
            QStringLiteral("Стоимость услуг по доставке материала (снабжение) составляет 5-7 % от "
                           "стоимости материала.")};
}

QString filePath(const QString &shFolder)
{
    return QDir(shFolder).filePath(QStringLiteral("prim.txt"));
}

QStringList read(const QString &shFolder, const QStringList &fallback)
{
    QFile f(filePath(shFolder));
    // Only a file that cannot be opened gives the fallback; an existing empty file gives an empty
    // list.
    if (!f.open(QIODevice::ReadOnly))
        return fallback;
    QString text = decodeLegacyText(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Only one newline is dropped: ["a", ""] is written as "a\n\n" and reads back as ["a", ""].
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

void write(const QString &shFolder, const QStringList &lines)
{
    // No lines: an empty file, which reads back as no note.
    const QByteArray data
        = lines.isEmpty() ? QByteArray() : lines.join(QLatin1Char('\n')).toUtf8() + '\n';
    writeFileAtomically(filePath(shFolder), data);
}

} // namespace ruvo::RateNote
