/*
 * Shows the save dialog until the user cancels or picks a path that the output check accepts. Each
 * refused path brings a warning and then the dialog again.
 */
#include "ui/common/OutputFileDialog.h"

#include "core/settings/OutputCheck.h"
#include "ui/common/Prompts.h"

#include <QFileInfo>

namespace ruvo {

QString askOutputFileName(QWidget *parent, const QString &caption, const QString &proposed,
                          const QString &filter, const OutputCheck &check,
                          const QString &defaultSuffix)
{
    for (;;) {
        QString path = Prompts::instance().saveFileName(parent, caption, proposed, filter);
        if (path.isEmpty())
            return {};
        // The suffix is added only when the name has none. So "plan" with suffix "xlsx" becomes
        // "plan.xlsx", "plan.csv" stays as it is, and the check sees the final name.
        if (!defaultSuffix.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += QLatin1Char('.') + defaultSuffix;
        const QString problem = check.problem(path);
        if (problem.isEmpty())
            return path;
        Prompts::instance().warn(parent, problem);
    }
}

} // namespace ruvo
