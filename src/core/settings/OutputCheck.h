#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace ruvo {

class Databases;
class WorkPaths;

// Where an output must not go: over a file the same work reads (the
// document, a template) or over a file the working folder lives on (the
// settings store, the databases and working copies in Sp, the templates in
// Sh). A path counts as such a file when it leads there through symbolic
// links or "..", or names the same file through a hard link.
class OutputCheck
{
public:
    explicit OutputCheck(const WorkPaths &paths);

    // `file` must stay as it is; `what` names it in the refusal ("файл сметы").
    OutputCheck &keep(const QString &file, const QString &what);
    // A cash book chosen outside Sp, with the exchange file beside it.
    OutputCheck &keepCashBook(const QString &file);
    // Files of Sp whose name matches `pattern` ("cashbase_*.db") may be
    // replaced: the copies a save dialog of their own writes again.
    OutputCheck &allowReplacing(const QString &pattern);

    // Why `target` may not be written, in Russian, ending with what to do;
    // empty when it may.
    QString problem(const QString &target) const;

private:
    struct Kept
    {
        QString file;
        QString what;
    };
    QString refusal(const QString &target, const Kept &kept) const;

    QString m_sp;
    QString m_sh;
    QList<Kept> m_kept;
    QStringList m_replaceable;
};

// The check of the working folder of `databases`, with its cash book
// wherever that lies.
OutputCheck outputCheckFor(Databases &databases);

// Whether writing `a` would overwrite `b`: the same path once links and dots
// are followed, or two names (hard links) of one existing file.
bool writesOver(const QString &a, const QString &b);

} // namespace ruvo
