#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace ruvo::office {

// Fills a contract template of any kind the user may pick: .docx directly,
// .txt as text, .doc and .rtf after LibreOffice turned them into .docx.
class TemplateFiller
{
public:
    // Writes the filled document to `output` (for .doc/.rtf templates the output
    // is .docx: its path is returned). Throws Error.
    static QString fill(const QString &templatePath, const QString &output,
                        const QList<QPair<QString, QString>> &values);
};

} // namespace ruvo::office
