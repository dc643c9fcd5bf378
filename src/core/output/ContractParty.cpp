#include "core/output/ContractParty.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace ruvo {

namespace {

QString lit(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// Values may span lines; in a requisites line they read as one.
QString oneLine(const QString &value)
{
    QStringList parts;
    for (const QString &line : value.split(QRegularExpression(QStringLiteral("[\r\n]+")))) {
        if (!line.trimmed().isEmpty())
            parts << line.trimmed();
    }
    return parts.join(QStringLiteral(", "));
}

QString firstWord(const QString &name)
{
    return name.trimmed()
        .section(QRegularExpression(QStringLiteral("[\\s\"«`]+")), 0, 0)
        .remove(u'.')
        .toUpper();
}

// Legal forms an organisation's name begins with, and how the preamble
// agrees with the noun each stands for.
const QHash<QString, QString> &legalForms()
{
    static const QHash<QString, QString> forms = [] {
        QHash<QString, QString> h;
        const QString neuter = lit(u"именуемое");
        for (const char16_t *f :
             {u"ООО", u"ОАО",  u"ЗАО", u"ПАО", u"НАО",      u"АО",          u"ГУП",
              u"МУП", u"ФГУП", u"ГБУ", u"МБУ", u"ГКУ",      u"МКУ",         u"ФГБУ",
              u"ТСЖ", u"ТСН",  u"СНТ", u"ЧУ",  u"ОБЩЕСТВО", u"ПРЕДПРИЯТИЕ", u"УЧРЕЖДЕНИЕ"})
            h.insert(lit(f), neuter);
        for (const char16_t *f : {u"ЖСК", u"ПК", u"КООПЕРАТИВ"})
            h.insert(lit(f), lit(u"именуемый"));
        for (const char16_t *f : {u"АНО", u"НКО", u"ОРГАНИЗАЦИЯ", u"КОМПАНИЯ", u"ФИРМА"})
            h.insert(lit(f), lit(u"именуемая"));
        return h;
    }();
    return forms;
}

bool entrepreneurByName(const QString &name)
{
    const QString n = name.trimmed();
    return firstWord(n) == u"ИП"
        || n.startsWith(lit(u"индивидуальный предприниматель"), Qt::CaseInsensitive);
}

QString blankLine()
{
    return QStringLiteral("_______________");
}

QString quotedRole(const QString &role)
{
    return u'"' + role + u'"';
}

bool endsWithAny(const QString &word, std::initializer_list<const char16_t *> endings)
{
    for (const char16_t *e : endings) {
        if (word.endsWith(lit(e)))
            return true;
    }
    return false;
}

QString replaceEnd(const QString &word, int drop, const QString &add)
{
    return word.left(word.size() - drop) + add;
}

bool isInitial(const QString &word)
{
    return word.contains(u'.') || word.size() == 1;
}

bool isPatronymic(const QString &lower)
{
    return endsWithAny(lower, {u"ович", u"евич", u"ич", u"овна", u"евна", u"ична", u"инична"});
}

// The genitive of one word of a name, `lower` being its lower case.
QString surnameGenitive(const QString &lower, bool woman)
{
    if (woman) {
        if (endsWithAny(lower, {u"ова", u"ева", u"ёва", u"ина", u"ына"}))
            return replaceEnd(lower, 1, lit(u"ой"));
        if (endsWithAny(lower, {u"ая"}))
            return replaceEnd(lower, 2, lit(u"ой"));
        return lower;
    }
    if (endsWithAny(lower, {u"ский", u"цкий", u"кий", u"гий", u"хий"}))
        return replaceEnd(lower, 2, lit(u"ого"));
    if (endsWithAny(lower, {u"ый", u"ой"}))
        return replaceEnd(lower, 2, lit(u"ого"));
    if (endsWithAny(lower, {u"ых", u"их", u"ий"}))
        return lower;
    const QChar last = lower.back();
    if (last == u'й' || last == u'ь')
        return replaceEnd(lower, 1, lit(u"я"));
    if (lit(u"бвгджзклмнпрстфхцчшщ").contains(last))
        return lower + u'а';
    return lower;
}

QString firstNameGenitive(const QString &lower, bool woman)
{
    static const QHash<QString, QString> irregular = {{lit(u"пётр"), lit(u"петра")},
                                                      {lit(u"петр"), lit(u"петра")},
                                                      {lit(u"павел"), lit(u"павла")},
                                                      {lit(u"лев"), lit(u"льва")}};
    if (!woman && irregular.contains(lower))
        return irregular.value(lower);
    const QChar last = lower.back();
    const QChar before = lower.size() > 1 ? lower.at(lower.size() - 2) : QChar();
    if (last == u'а')
        return replaceEnd(lower, 1, lit(u"гкхжшщч").contains(before) ? lit(u"и") : lit(u"ы"));
    if (last == u'я')
        return replaceEnd(lower, 1, lit(u"и"));
    if (woman)
        return last == u'ь' ? replaceEnd(lower, 1, lit(u"и")) : lower;
    if (last == u'й' || last == u'ь')
        return replaceEnd(lower, 1, lit(u"я"));
    if (lit(u"бвгджзклмнпрстфхцчшщ").contains(last))
        return lower + u'а';
    return lower;
}

QString patronymicGenitive(const QString &lower)
{
    if (lower.endsWith(u'ч'))
        return lower + u'а';
    if (lower.endsWith(lit(u"на")))
        return replaceEnd(lower, 1, lit(u"ы"));
    return lower;
}

// The declined word in the letter case of the original.
QString inCaseOf(const QString &original, const QString &declinedLower)
{
    if (original.size() > 1 && original == original.toUpper())
        return declinedLower.toUpper();
    QString out = declinedLower;
    for (qsizetype i = 0; i < out.size() && i < original.size(); ++i) {
        if (original.at(i).isUpper())
            out[i] = out.at(i).toUpper();
    }
    return out;
}

// A person's name whose form is known: surname, first name and patronymic,
// or surname and initials.
bool looksLikePersonName(const QStringList &words)
{
    if (words.size() == 3 && isPatronymic(words.at(2).toLower()))
        return true;
    if (words.size() >= 2 && words.size() <= 3) {
        for (qsizetype i = 1; i < words.size(); ++i) {
            if (!isInitial(words.at(i)))
                return false;
        }
        return true;
    }
    return false;
}

QStringList wordsOf(const QString &name)
{
    return name.simplified().split(u' ', Qt::SkipEmptyParts);
}

// "Соколов И. П." for a name whose form is known, the name as it is otherwise.
QString signerShort(const QString &name)
{
    const QStringList words = wordsOf(name);
    if (!looksLikePersonName(words))
        return name.simplified();
    QString out = words.at(0);
    for (qsizetype i = 1; i < words.size(); ++i)
        out += u' ' + (isInitial(words.at(i)) ? words.at(i) : words.at(i).left(1) + u'.');
    return out;
}

} // namespace

ContractParty ContractParty::fromCustomer(const QString &name, const CustomerRecord &r)
{
    ContractParty p;
    p.name = name;
    p.address = r.address;
    p.phone = r.phone;
    p.email = r.email;
    p.passport = r.passport;
    p.certificate = r.certificate;
    p.inn = r.inn;
    p.kpp = r.kpp;
    p.ogrn = r.ogrn;
    p.bank = r.bank;
    p.bik = r.bik;
    p.account = r.account;
    p.corrAccount = r.corrAccount;
    p.boss = r.boss;
    return p;
}

ContractParty ContractParty::fromContractor(const ContractorRecord &r, const QString &email)
{
    ContractParty p;
    p.name = r.longName.isEmpty() ? r.shortName : r.longName;
    p.address = r.address;
    p.phone = r.phone;
    p.email = email;
    p.passport = r.passport;
    p.certificate = r.certificate;
    p.inn = r.inn;
    p.kpp = r.kpp;
    p.ogrn = r.ogrn;
    p.bank = r.bank;
    p.bik = r.bik;
    p.account = r.account;
    p.corrAccount = r.corrAccount;
    p.boss = r.boss;
    return p;
}

ContractParty::Kind ContractParty::kind() const
{
    if (entrepreneurByName(name))
        return Kind::Entrepreneur;
    if (!kpp.trimmed().isEmpty() || !boss.trimmed().isEmpty()
        || legalForms().contains(firstWord(name)) || name.contains(u'"') || name.contains(u'«')
        || name.contains(u'`'))
        return Kind::Organisation;
    if (!certificate.trimmed().isEmpty() || !ogrn.trimmed().isEmpty())
        return Kind::Entrepreneur;
    return Kind::Person;
}

QString ContractParty::introduction(const QString &role) const
{
    const QString named = lit(u" в дальнейшем ") + quotedRole(role);
    switch (kind()) {
    case Kind::Person:
        break;
    case Kind::Entrepreneur: {
        QString basis;
        if (!certificate.trimmed().isEmpty())
            basis = lit(u" № ") + oneLine(certificate);
        else if (!ogrn.trimmed().isEmpty())
            basis = lit(u" (ОГРНИП ") + oneLine(ogrn) + u')';
        if (basis.isEmpty())
            break;
        return name
            + lit(u", действующий(ая) на основании свидетельства о государственной "
                  u"регистрации")
            + basis + lit(u", именуемый(ая)") + named;
    }
    case Kind::Organisation: {
        const QString participle = legalForms().value(firstWord(name), lit(u"именуемое(ый, ая)"));
        const QString head = oneLine(boss);
        const QString acting = head.isEmpty() ? lit(u"действующего(ей)")
            : PersonName::feminine(head)      ? lit(u"действующей")
                                              : lit(u"действующего");
        return name + lit(u", ") + participle + named + lit(u", в лице ")
            + (head.isEmpty() ? blankLine() : lit(u"руководителя ") + PersonName::genitive(head))
            + lit(u", ") + acting + lit(u" на основании Устава");
    }
    }
    return name + lit(u", именуемый(ая)") + named;
}

QString ContractParty::requisites() const
{
    QStringList lines;
    const auto add = [&lines](const char16_t *label, const QString &value) {
        const QString v = oneLine(value);
        if (!v.isEmpty())
            lines << lit(label) + v;
    };
    add(u"Адрес: ", address);
    add(u"Паспорт: ", passport);
    add(u"Свидетельство о гос. регистрации: ", certificate);
    add(u"ИНН: ", inn);
    add(u"КПП: ", kpp);
    add(kind() == Kind::Entrepreneur ? u"ОГРНИП: " : u"ОГРН: ", ogrn);
    add(u"Р/с: ", account);
    add(u"Банк: ", bank);
    add(u"БИК: ", bik);
    add(u"К/с: ", corrAccount);
    add(u"Телефон: ", phone);
    add(u"E-mail: ", email);
    return lines.join(u'\n');
}

QString ContractParty::signatureLine() const
{
    QString signer;
    switch (kind()) {
    case Kind::Organisation:
        signer = oneLine(boss);
        break;
    case Kind::Entrepreneur:
        signer = name.trimmed();
        if (firstWord(signer) == u"ИП")
            signer = signer.section(u' ', 1).trimmed();
        else if (signer.startsWith(lit(u"индивидуальный предприниматель"), Qt::CaseInsensitive))
            signer = signer.mid(30).trimmed();
        break;
    case Kind::Person:
        signer = name.trimmed();
        break;
    }
    return blankLine() + lit(u" / ") + (signer.isEmpty() ? blankLine() : signerShort(signer))
        + lit(u" /");
}

namespace PersonName {

bool feminine(const QString &fullName)
{
    const QStringList words = wordsOf(fullName);
    if (words.isEmpty())
        return false;
    const QString last = words.last().toLower();
    if (words.size() >= 3 && isPatronymic(last))
        return last.endsWith(lit(u"на"));
    return endsWithAny(words.first().toLower(), {u"ова", u"ева", u"ёва", u"ина", u"ына", u"ая"});
}

QString genitive(const QString &fullName)
{
    const QStringList words = wordsOf(fullName);
    static const QRegularExpression word(QStringLiteral("^[\\p{L}-]+$"));
    const bool surnameAndName = words.size() == 2 && word.match(words.at(0)).hasMatch()
        && word.match(words.at(1)).hasMatch();
    if (!looksLikePersonName(words) && !surnameAndName && words.size() != 1)
        return fullName.simplified();
    const bool woman = feminine(fullName);
    QStringList out;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &w = words.at(i);
        if (isInitial(w)) {
            out << w;
            continue;
        }
        QString declined;
        if (i == 0) {
            // A double surname declines in both parts.
            QStringList parts;
            for (const QString &part : w.split(u'-'))
                parts << (part.isEmpty() ? part
                                         : inCaseOf(part, surnameGenitive(part.toLower(), woman)));
            declined = parts.join(u'-');
        } else if (i == 1) {
            declined = inCaseOf(w, firstNameGenitive(w.toLower(), woman));
        } else {
            declined = inCaseOf(w, patronymicGenitive(w.toLower()));
        }
        out << declined;
    }
    return out.join(u' ');
}

} // namespace PersonName

QString cityOfAddress(const QString &address)
{
    static const QRegularExpression city(
        QStringLiteral("(?:^|[\\s,(])(?:г\\.|гор\\.|город\\s)\\s*([^,;\\n\\r]+)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = city.match(address);
    if (!m.hasMatch())
        return {};
    QString name = m.captured(1).trimmed();
    while (name.endsWith(u'.'))
        name.chop(1);
    return name.trimmed();
}

} // namespace ruvo
