#pragma once

#include <QString>

namespace ruvo {

// The working folder and the fixed places below it. Read once at start and
// kept for the whole run.
class WorkPaths
{
public:
    explicit WorkPaths(const QString &workFolder);

    QString root() const { return m_root; }
    // The working folder followed by a fixed tail: file("Sp/price.db").
    QString file(const QString &tail) const;

    QString sh() const { return file(QStringLiteral("Sh")); }
    QString sp() const { return file(QStringLiteral("Sp")); }
    QString sm() const { return file(QStringLiteral("Sm")); }

    QString iniFile() const { return file(QStringLiteral("IniFile.db")); }
    QString estimateDb() const { return file(QStringLiteral("Sp/smeta.db")); }
    QString catalogueDb() const { return file(QStringLiteral("Sp/price.db")); }
    QString partiesDb() const { return file(QStringLiteral("Sp/peoplebase.db")); }
    QString cashDb() const { return file(QStringLiteral("Sp/cashbase.db")); }
    QString materialListsDb() const { return file(QStringLiteral("Sp/listmat.db")); }
    QString schemaDb() const { return file(QStringLiteral("Sp/schema.db")); }
    QString actionsDb() const { return file(QStringLiteral("Sp/actions.db")); }
    QString lockFile() const { return file(QStringLiteral("Sp/ruvo-smeta.lock")); }

    // The mobile-exchange database lies beside the cash book file.
    static QString mobileCashBookBeside(const QString &cashbookFile);

    // The databases that hold passwords, the user's identifier, money and
    // people's data, wherever they lie: only their owner may read them.
    static bool holdsSecrets(const QString &path);

    // Creates Sh, Sp and Sm when missing (one level each). Returns false when
    // one of them could not be made; callers at start go on regardless.
    bool ensureFolders() const;

private:
    QString m_root;
};

} // namespace ruvo
