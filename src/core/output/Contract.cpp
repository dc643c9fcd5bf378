/*
 * Fills contract templates: it lists the bracketed placeholders, finds the contractor and customer
 * records for a job, builds a key-to-value list, and writes a copy of a .docx, .doc, .rtf or .txt
 * template with those keys replaced. A .txt template is read as text; .doc and .rtf go through the
 * converter into a temporary .docx, and .docx is loaded directly. The usual order is lookUp, then
 * values, then fill with a path from outputPath and freePath. fill also puts the contract number
 * after the first "№", then reports every key still left in the written text. It also reads that
 * number back from a finished contract and builds a starter .docx template whose body uses only
 * keys from placeholders().
 */
#include "core/output/Contract.h"

#include "core/common/DateText.h"
#include "core/common/MoneyText.h"
#include "core/common/NumberText.h"
#include "core/common/SafePath.h"
#include "core/common/TextUtil.h"
#include "core/output/ContractParty.h"
#include "core/output/Invoice.h"
#include "core/parties/Ks2Parties.h"
#include "core/parties/PartyNames.h"

#include "office/DocumentConverter.h"
#include "office/DocxDocument.h"
#include "office/Error.h"
#include "office/FileWrite.h"
#include "office/ZipPackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace ruvo::Contract {

namespace {

// Builds a QString from a null-terminated UTF-16 literal, so the Cyrillic keys and captions below
// come from u"" literals and not from a narrow source string.
QString lit(const char16_t *s)
{
    return QString::fromUtf16(s);
}

} // namespace

// Built once on first call and shared by every caller. fill reports leftover keys in this order,
// and unclosedPlaceholders checks each '[' against every entry here, so a new key must be added
// here to be reported.
const QList<ContractPlaceholder> &placeholders()
{
    static const QList<ContractPlaceholder> list = {
        {lit(u"[дата]"), lit(u"дата в коротком формате (цифры)")},
        {lit(u"[день]"), lit(u"длинный формат даты")},
        {lit(u"[месяц]"), lit(u"длинный формат даты")},
        {lit(u"[год]"), lit(u"длинный формат даты")},
        {lit(u"[подрядчик]"), lit(u"имя для договора, если нет, то имя для сметы")},
        {lit(u"[заказчик]"), lit(u"заказчик")},
        {lit(u"[юрданзак]"), lit(u"юридические данные заказчика")},
        {lit(u"[телефонзак]"), lit(u"номер телефона заказчика")},
        {lit(u"[адресзак]"), lit(u"адрес заказчика")},
        {lit(u"[emailclient]"), lit(u"почтовый адрес заказчика")},
        {lit(u"[паспортзак]"), lit(u"паспортные данные заказчика")},
        {lit(u"[иннзак]"), lit(u"ИНН заказчика")},
        {lit(u"[огрнзак]"), lit(u"ОГРН заказчика")},
        {lit(u"[банкзак]"), lit(u"наименование банка заказчика")},
        {lit(u"[бикзак]"), lit(u"БИК заказчика")},
        {lit(u"[рсчетзак]"), lit(u"расчётный счёт заказчика")},
        {lit(u"[ксчетзак]"), lit(u"кор. счёт заказчика")},
        {lit(u"[объект]"), lit(u"объект")},
        {lit(u"[работа]"), lit(u"наименование работ")},
        {lit(u"[сумма цифрами]"), lit(u"сумма сметы")},
        {lit(u"[сумма прописью]"), lit(u"сумма сметы")},
        {lit(u"[телефон]"), lit(u"номер телефона подрядчика")},
        {lit(u"[свидетельство]"), lit(u"свидетельство о гос. регистрации подрядчика")},
        {lit(u"[паспорт]"), lit(u"паспортные данные подрядчика")},
        {lit(u"[адрес]"), lit(u"адрес подрядчика")},
        {lit(u"[инн]"), lit(u"ИНН подрядчика")},
        {lit(u"[огрн]"), lit(u"ОГРН подрядчика")},
        {lit(u"[банк]"), lit(u"наименование банка подрядчика")},
        {lit(u"[бик]"), lit(u"БИК подрядчика")},
        {lit(u"[рсчет]"), lit(u"расчётный счёт подрядчика")},
        {lit(u"[ксчет]"), lit(u"кор. счёт подрядчика")},
        {lit(u"[email]"), lit(u"почтовый адрес подрядчика")},
        {lit(u"[юрдан]"), lit(u"юридические данные подрядчика")},
        {lit(u"[аванс]"), lit(u"сумма аванса = сметная стоимость * n%")},
        {lit(u"[номер]"), lit(u"номер договора из акта КС-2, если нет, то номер документа")},
        {lit(u"[город]"), lit(u"город из адреса объекта, если нет, то заказчика или подрядчика")},
        {lit(u"[сумма]"), lit(u"сумма сметы с денежной единицей")},
        {lit(u"[сумма аванса]"), lit(u"сумма аванса с денежной единицей")},
        {lit(u"[сторона заказчика]"),
         lit(u"заказчик: «именуемый(ая) в дальнейшем» или «в лице … действующего на основании …»")},
        {lit(u"[сторона подрядчика]"), lit(u"подрядчик так же, как заказчик")},
        {lit(u"[реквизиты заказчика]"),
         lit(u"заполненные реквизиты заказчика, по одному в строке")},
        {lit(u"[реквизиты подрядчика]"),
         lit(u"заполненные реквизиты подрядчика, по одному в строке")},
        {lit(u"[подпись заказчика]"),
         lit(u"строка подписи с именем заказчика или его руководителя")},
        {lit(u"[подпись подрядчика]"),
         lit(u"строка подписи с именем подрядчика или его руководителя")},
    };
    return list;
}

// Returns only the records it can match. A field stays empty when its name is blank or nothing
// matches. values() then leaves those placeholders out, so they remain in the written contract.
ContractParties lookUp(const ContractInput &input, ContractorRegistry &contractors,
                       CustomerRegistry &customers, bool templateNamesContractor, Ks2Parties *sites)
{
    ContractParties p;
    // The contractor is searched for only when the template contains "[подрядчик]". The loop loads
    // records one by one and keeps the first whose shortName PartyNames::same matches; later
    // duplicates are never looked at.
    const QString contractor = upToFirstComma(input.contractor).trimmed();
    if (templateNamesContractor && !contractor.isEmpty()) {
        for (int id : contractors.ids()) {
            ContractorRecord c = contractors.load(id);
            if (PartyNames::same(c.shortName, contractor)) {
                p.contractor = std::move(c);
                break;
            }
        }
    }
    // The object address is looked up only inside this branch, so with no customer name no site
    // address is found even when an object is given.
    const QString customer = upToFirstComma(input.customer).trimmed();
    if (!customer.isEmpty()) {
        CustomerRecord c = customers.load(customer);
        // A load that finds nothing is taken to return a record with an empty id; such a record is
        // dropped rather than stored.
        if (!c.id.isEmpty())
            p.customer = std::move(c);
        // sites may be null; then objectAddress stays empty and contractCity falls back to parsing
        // in.object itself.
        if (sites && !input.object.trimmed().isEmpty())
            p.objectAddress = sites->site(customer, input.object).address;
    }
    return p;
}

namespace {

// Where the contract is signed: the object's city, else the customer's,
// else the contractor's; a line to write it in when nobody's is known.
QString contractCity(const ContractInput &in, const ContractParties &parties)
{
    // The looked-up site address is tried first, then the object text as typed; the first one that
    // cityOfAddress can read wins.
    for (const QString &a : {parties.objectAddress, in.object}) {
        const QString city = cityOfAddress(a);
        if (!city.isEmpty())
            return city;
    }
    QStringList addresses;
    // The customer's own city field beats any city parsed from an address, but it is only checked
    // after both object sources have failed.
    if (const auto &c = parties.customer) {
        if (!c->city.trimmed().isEmpty())
            return c->city.trimmed();
        addresses << c->address;
    }
    if (const auto &c = parties.contractor)
        addresses << c->address;
    for (const QString &a : std::as_const(addresses)) {
        const QString city = cityOfAddress(a);
        if (!city.isEmpty())
            return city;
    }
    // With no city anywhere the contract gets a blank line to write one in by hand, so "[город]"
    // is always filled.
    return QStringLiteral("________________");
}

} // namespace

// Keys are added only when their data exists. A key left out stays in the text and fill lists it
// as unfilled. For example, with no contractor record "[инн]", "[банк]" and "[подпись подрядчика]"
// all survive. "[телефон]" is added even then, with an empty value.
QList<QPair<QString, QString>> values(const ContractInput &in, const ContractParties &parties)
{
    QList<QPair<QString, QString>> v;
    const auto add = [&v](const char16_t *key, const QString &value) {
        v.append({lit(key), value});
    };
    add(u"[дата]", shortDate(in.date));
    add(u"[день]", QString::number(in.date.day()));
    add(u"[месяц]", Invoice::monthName(in.date.month()));
    add(u"[год]", QString::number(in.date.year()) + QStringLiteral("г."));
    // longName is preferred; an empty longName falls back to shortName.
    if (const auto &c = parties.contractor)
        add(u"[подрядчик]", c->longName.isEmpty() ? c->shortName : c->longName);
    // Keyed on paramsCustomer being non-empty, but the value is the cut customer name from
    // in.customer.
    if (!in.paramsCustomer.isEmpty())
        add(u"[заказчик]", upToFirstComma(in.customer));
    if (const auto &c = parties.customer) {
        add(u"[юрданзак]", c->legalLine);
        add(u"[телефонзак]", c->phone);
        add(u"[адресзак]", c->address);
        add(u"[emailclient]", c->email);
        add(u"[паспортзак]", c->passport);
        add(u"[иннзак]", c->inn);
        add(u"[огрнзак]", c->ogrn);
        add(u"[банкзак]", c->bank);
        add(u"[бикзак]", c->bik);
        add(u"[рсчетзак]", c->account);
        add(u"[ксчетзак]", c->corrAccount);
    }
    if (!in.object.isEmpty())
        add(u"[объект]", in.object);
    if (!in.nameOfWorks.isEmpty())
        add(u"[работа]", in.nameOfWorks);
    // "[сумма цифрами]" joins the sign straight onto the amount, while "[сумма]" below puts a
    // no-break space between them.
    add(u"[сумма цифрами]", in.totalText + Invoice::currencySign(in.currency));
    // Uses the input's own word list when it has one, else the default for the currency. The total
    // is rounded half away from zero to two places first, so 1234.565 is spelled as 1234.57.
    AmountInWords words;
    words.loadFromList(in.wordList.isEmpty() ? AmountInWords::defaultWordList(in.currency)
                                             : in.wordList);
    words.setValue(roundHalfAway(in.total, 2));
    add(u"[сумма прописью]", words.text());
    // Added whether or not a contractor was found, so a template's "[телефон]" is always replaced,
    // possibly by nothing.
    add(u"[телефон]", parties.contractor ? parties.contractor->phone : QString());
    if (const auto &c = parties.contractor) {
        add(u"[свидетельство]", c->certificate);
        add(u"[паспорт]", c->passport);
        add(u"[адрес]", c->address);
        add(u"[инн]", c->inn);
        add(u"[огрн]", c->ogrn);
        add(u"[банк]", c->bank);
        add(u"[бик]", c->bik);
        add(u"[рсчет]", c->account);
        add(u"[ксчет]", c->corrAccount);
        // The contractor's email comes from in.userEmail, not from the contractor record, but only
        // when a contractor record exists.
        add(u"[email]", in.userEmail);
        add(u"[юрдан]", c->legalLine);
    }
    add(u"[аванс]", in.advanceText);

    // A typed contract number beats the document number; both are trimmed. When both are blank
    // "[номер]" is left in the text.
    const QString number
        = in.number.trimmed().isEmpty() ? in.documentNumber.trimmed() : in.number.trimmed();
    if (!number.isEmpty())
        add(u"[номер]", number);
    add(u"[город]", contractCity(in, parties));
    // 0x00A0 is a no-break space, which keeps the amount and its currency sign on one line.
    const QString sign = QChar(0x00A0) + Invoice::currencySign(in.currency);
    add(u"[сумма]", in.totalText + sign);
    if (!in.advanceText.isEmpty())
        add(u"[сумма аванса]", in.advanceText + sign);
    // A customer with no record still gets an introduction, requisites and signature line, built
    // from the name and an empty CustomerRecord.
    if (!in.paramsCustomer.isEmpty()) {
        const ContractParty z = ContractParty::fromCustomer(
            upToFirstComma(in.customer).trimmed(), parties.customer.value_or(CustomerRecord()));
        add(u"[сторона заказчика]", z.introduction(QStringLiteral("Заказчик")));
        add(u"[реквизиты заказчика]", z.requisites());
        add(u"[подпись заказчика]", z.signatureLine());
    }
    if (const auto &c = parties.contractor) {
        const ContractParty p = ContractParty::fromContractor(*c, in.userEmail);
        add(u"[сторона подрядчика]", p.introduction(QStringLiteral("Подрядчик")));
        add(u"[реквизиты подрядчика]", p.requisites());
        add(u"[подпись подрядчика]", p.signatureLine());
    }
    return v;
}

// For example, a sum of 10000 with percent 30 gives 10000 * 30 / 100 = 3000 before Money::round.
double advance(double sum, double percent)
{
    return Money::round(sum * percent / 100);
}

// The name is "Договор ", then the customer part made path-safe and a space, then shortDate(date),
// then the template's extension. An empty customer part drops the part and its space. No
// uniqueness check is made here; freePath does that.
QString outputPath(const QString &folder, const QString &customer, const QDate &date,
                   const QString &templatePath)
{
    const QString part = safePathComponent(customer);
    const QString suffix = QFileInfo(templatePath).suffix();
    QString name
        = QStringLiteral("Договор ") + (part.isEmpty() ? QString() : part + u' ') + shortDate(date);
    if (!suffix.isEmpty())
        name += u'.' + suffix;
    return QDir(folder).filePath(name);
}

// .doc and .rtf templates are converted and saved as .docx, so "/x/Договор.doc" becomes
// "/x/Договор.docx". Any other extension returns output unchanged.
QString writtenPath(const QString &templatePath, const QString &output)
{
    const QString ext = QFileInfo(templatePath).suffix().toLower();
    if (ext != u"doc" && ext != u"rtf")
        return output;
    const QFileInfo o(output);
    return o.absolutePath() + u'/' + o.completeBaseName() + QStringLiteral(".docx");
}

// A name counts as taken when the file itself or a .pdf of the same base name exists. For example,
// with "Договор.docx" present, the result is "Договор (2).docx", or " (3)" if that is also taken.
QString freePath(const QString &path)
{
    const QFileInfo info(path);
    const QDir dir = info.absoluteDir();
    const QString base = info.completeBaseName();
    const QString ext = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    const auto taken = [&](const QString &name) {
        return QFileInfo::exists(dir.filePath(name + ext))
            || QFileInfo::exists(dir.filePath(name + QStringLiteral(".pdf")));
    };
    if (!taken(base))
        return path;
    // The loop has no upper bound; it ends at the first number whose name is free.
    for (int n = 2;; ++n) {
        const QString name = base + QStringLiteral(" (%1)").arg(n);
        if (!taken(name))
            return dir.filePath(name + ext);
    }
}

namespace {

enum class Kind { Docx, Text };

// A template ready to be filled: .doc and .rtf turned into a .docx first.
struct Loaded
{
    Kind kind = Kind::Docx;
    office::DocxDocument docx;
    QString text;
    // Shared ownership keeps the temporary folder with the converted .docx alive for as long as
    // the Loaded value is. It is removed when the last copy goes away.
    std::shared_ptr<QTemporaryDir> scratch;
};

// The converter reads anything: a damaged .doc comes out as a page of
// stray characters, with every placeholder lost. What is no kind of file a
// word processor saves (a compound file with its text stream, RTF, a
// package, a web page) is refused.
void checkWordFile(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw Error(ErrorCode::Document,
                    QStringLiteral("Не удалось открыть файл «%1»: %2.")
                        .arg(QFileInfo(path).fileName(), in.errorString()));
    // Eight bytes are enough for every signature tested below. The text branches accept RTF, a zip
    // package, markup starting with '<' after leading blanks, or a UTF-8 byte-order mark followed
    // by '<'.
    const QByteArray head = in.read(8);
    // Word also saves RTF, web pages and its XML under the name .doc.
    bool word = head.startsWith("{\\rtf") || head.startsWith("PK\x03\x04")
        || head.trimmed().startsWith('<') || head.startsWith("\xEF\xBB\xBF<");
    // Only a compound-file header gets the deeper check; any other header has already failed.
    if (!word && head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        // The directory of a compound file names its streams in UTF-16.
        static const QByteArray stream
            = QByteArray::fromRawData(reinterpret_cast<const char *>(u"WordDocument"), 12 * 2);
        // Rereads from the start and loads the whole file into memory to search for the stream
        // name. A compound file without a "WordDocument" stream name is refused.
        in.seek(0);
        word = in.readAll().contains(stream);
    }
    if (!word)
        throw Error(ErrorCode::Document,
                    QStringLiteral("Шаблон «%1» повреждён: это не документ Word. "
                                   "Откройте его в текстовом редакторе и сохраните заново, "
                                   "лучше в формате .docx.")
                        .arg(QFileInfo(path).fileName()));
}

// Dispatches on the lower-cased extension, so ".DOCX" and ".docx" are treated alike. Every failure
// throws Error with a message for the user instead of returning an empty template.
Loaded load(const QString &templatePath)
{
    const QFileInfo info(templatePath);
    const QString ext = info.suffix().toLower();
    Loaded l;
    // Text templates are decoded with decodeLegacyText and never touch the converter or
    // DocxDocument.
    if (ext == u"txt") {
        QFile in(templatePath);
        if (!in.open(QIODevice::ReadOnly))
            throw Error(ErrorCode::Document,
                        QStringLiteral("Не удалось открыть файл «%1»: %2.")
                            .arg(info.fileName(), in.errorString()));
        l.kind = Kind::Text;
        l.text = decodeLegacyText(in.readAll());
        return l;
    }
    QString source = templatePath;
    if (ext == u"doc" || ext == u"rtf") {
        checkWordFile(templatePath);
        // The converter writes into a fresh temporary folder. If the folder cannot be created, the
        // load stops before any conversion is tried.
        l.scratch = std::make_shared<QTemporaryDir>();
        if (!l.scratch->isValid())
            throw Error(ErrorCode::Document,
                        QStringLiteral("Не удалось создать временную папку: %1")
                            .arg(l.scratch->errorString()));
        const office::ConversionResult r = office::DocumentConverter::convert(
            templatePath, l.scratch->path(), QStringLiteral("docx"));
        if (r.status == office::ConversionResult::Status::NotInstalled)
            throw Error(ErrorCode::Document,
                        QStringLiteral("Шаблоны .doc и .rtf открываются через LibreOffice, а он не "
                                       "установлен. Сохраните шаблон в формате .docx."));
        if (r.status != office::ConversionResult::Status::Ok)
            throw Error(ErrorCode::Document,
                        QStringLiteral("Не удалось преобразовать шаблон «%1»: %2")
                            .arg(info.fileName(), r.errorText));
        // From here the converted file is loaded in place of the original template; the original
        // .doc or .rtf is never written to.
        source = r.outputPath;
    } else if (ext != u"docx") {
        throw Error(
            ErrorCode::Document,
            QStringLiteral("Шаблон «%1» не поддерживается: нужен .docx, .doc, .rtf или .txt.")
                .arg(info.fileName()));
    }
    // Reached for .docx directly and for converted .doc and .rtf; any other extension has already
    // thrown.
    l.docx.load(source);
    return l;
}

} // namespace

// Used by readNumber to scan a finished contract. It throws the same errors as load.
QString templateText(const QString &templatePath)
{
    const Loaded l = load(templatePath);
    return l.kind == Kind::Text ? l.text : l.docx.plainText();
}

// Loads the whole template only to see whether "[подрядчик]" occurs. lookUp uses the answer to
// decide whether to search the contractor registry.
bool namesContractor(const QString &templatePath)
{
    const Loaded l = load(templatePath);
    return (l.kind == Kind::Text ? l.text : l.docx.allText()).contains(lit(u"[подрядчик]"));
}

// For example, "[сумма аванса" with no closing bracket starts with the open names "[сумма" and
// "[сумма аванса"; the longer one is reported. A '[' that begins no key, such as "[1]", reports
// nothing.
QStringList unclosedPlaceholders(const QString &text)
{
    // "[заказчик" with no "]" after it is no placeholder of the legend, and no
    // value goes there: the user sees it as written, by its longest name.
    QStringList found;
    // Every '[' is checked, including ones inside a complete key, so a single position is tested
    // against each entry in the legend.
    for (qsizetype at = text.indexOf(u'['); at >= 0; at = text.indexOf(u'[', at + 1)) {
        const QStringView rest = QStringView(text).mid(at);
        QString open;
        bool closed = false;
        for (const ContractPlaceholder &p : placeholders()) {
            if (rest.startsWith(p.key)) {
                closed = true;
                break;
            }
            // A key with its closing ']' removed. Each key ends in ']', so this is its open form.
            const QStringView name = QStringView(p.key).chopped(1);
            if (rest.startsWith(name) && name.size() > open.size())
                open = name.toString();
        }
        // A full key at this position wins even when a shorter open name also matched, so complete
        // placeholders are never reported here. Each open name is listed once however often it
        // occurs.
        if (!closed && !open.isEmpty() && !found.contains(open))
            found.append(open);
    }
    return found;
}

// Steps run in a fixed order: number, then the other keys, then save, then the check for
// leftovers. The number goes in first so that a "[номер]" right after "№" is replaced by the
// number given here, not by the "[номер]" value. The result's output path may differ from output
// for converted templates.
ContractResult fill(const QString &templatePath, const QString &output,
                    const QList<QPair<QString, QString>> &values, const QString &number)
{
    Loaded l = load(templatePath);
    ContractResult r;
    r.output = output;
    QString text;
    // Only the first match of the "№ …" span is replaced: by position in text, or with a count of
    // 1 in the .docx. numberReplacement returns an empty span when there is no "№" near the start.
    if (!number.trimmed().isEmpty()) {
        const auto [was, now] = numberReplacement(
            l.kind == Kind::Text ? l.text : l.docx.plainText(), number.trimmed());
        if (!was.isEmpty()) {
            if (l.kind == Kind::Text)
                l.text.replace(l.text.indexOf(was), was.size(), now);
            else
                l.docx.replace(was, now, 1);
        }
    }
    // Every occurrence of each key is replaced, in the order of values. The text is written as
    // UTF-8 through writeFileAtomically.
    if (l.kind == Kind::Text) {
        for (const auto &[key, value] : values)
            l.text.replace(key, value);
        writeFileAtomically(output, l.text.toUtf8());
        text = l.text;
    } else {
        // A .doc or .rtf template was converted, so the file is saved as .docx under the name
        // writtenPath gives, and r.output reports that name.
        r.output = writtenPath(templatePath, output);
        l.docx.replace(values);
        l.docx.save(r.output);
        text = l.docx.allText();
    }
    // The written text, not the template, is scanned. Full keys that survived come first in legend
    // order, then any open names that unclosedPlaceholders finds.
    for (const ContractPlaceholder &p : placeholders()) {
        if (text.contains(p.key))
            r.unfilled.append(p.key);
    }
    r.unfilled += unclosedPlaceholders(text);
    return r;
}

// Looks for "№" only among the first 121 characters. The number is taken from two characters past
// it, at most 19 characters, up to the first line break. For example, "ДОГОВОР № 15\n…" gives
// "15".
QString numberIn(const QString &text)
{
    const qsizetype at = text.left(121).indexOf(u'№');
    if (at < 0)
        return {};
    // Skipping two characters assumes a separator after "№"; the section call keeps only the first
    // line of the 19 characters.
    const QString number = text.mid(at + 2, 19).section(u'\n', 0, 0).trimmed();
    // A placeholder left unfilled is no number.
    return number.startsWith(u'[') ? QString() : number;
}

// Returns the span to replace and its replacement. For "ДОГОВОР № [номер]" and number "7" the span
// is "№ [номер]" and the replacement is "№ 7". Outside the first 121 characters, or with no "№",
// both parts are empty.
QPair<QString, QString> numberReplacement(const QString &text, const QString &number)
{
    const qsizetype at = text.left(121).indexOf(u'№');
    if (at < 0)
        return {};
    const auto blank = [](QChar c) {
        return c == u' ' || c == QChar(0x00A0);
    };
    qsizetype end = at + 1;
    while (end < text.size() && blank(text.at(end)))
        ++end;
    // The spaces and no-break spaces after "№" are kept as they were. With none, as in "№15", one
    // plain space is put in, giving "№ 7".
    const QString gap = text.mid(at + 1, end - at - 1);
    while (end < text.size() && !text.at(end).isSpace())
        ++end;
    // The span runs through the first word after the gap, up to any whitespace, so a multi-word
    // number keeps its later words.
    return {text.mid(at, end - at),
            QStringLiteral("№") + (gap.isEmpty() ? QStringLiteral(" ") : gap) + number};
}

// A typed number that differs from the act's own number wins. Otherwise the act keeps its number,
// shown as an empty result, unless the act has none. For example, act "12" with typed "12" gives
// "", and act "" with typed "" gives madeNumber.
QString numberForAct(const QString &actNumber, const QString &typed, const QString &madeNumber)
{
    const QString t = typed.trimmed();
    if (!t.isEmpty() && t != actNumber.trimmed())
        return t;
    return actNumber.trimmed().isEmpty() ? madeNumber : QString();
}

// Only Error is caught, so a failure of another kind still propagates.
QString readNumber(const QString &contractPath)
{
    try {
        return numberIn(templateText(contractPath));
    } catch (const Error &) {
        // A contract that cannot be read leaves the act's number alone.
        return {};
    }
}

QString starterFileName()
{
    return QStringLiteral("ДОГОВОР НА РЕМОНТ.docx");
}

namespace {

// '&' is replaced first; done later, it would turn the '&' of "&lt;" and "&gt;" into "&amp;lt;".
QString escaped(const QString &s)
{
    QString out = s;
    out.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
    return out;
}

enum Style { Body, Title, Subtitle, Section, Plain };

// xml:space="preserve" keeps leading and trailing spaces in the text. Bold is the only run
// property this builder ever sets.
QString run(const QString &text, bool bold = false)
{
    return QStringLiteral("<w:r>") + (bold ? QStringLiteral("<w:rPr><w:b/></w:rPr>") : QString())
        + QStringLiteral("<w:t xml:space=\"preserve\">") + escaped(text)
        + QStringLiteral("</w:t></w:r>");
}

// Spacing and indent values are in twentieths of a point, as WordprocessingML defines them. Every
// paragraph holds exactly one run, bold only for Title, Subtitle and Section.
QString para(const QString &text, Style style = Body)
{
    QString ppr;
    bool bold = false;
    switch (style) {
    case Title:
        ppr = QStringLiteral("<w:jc w:val=\"center\"/><w:spacing w:after=\"0\"/>");
        bold = true;
        break;
    case Subtitle:
        ppr = QStringLiteral("<w:jc w:val=\"center\"/><w:spacing w:after=\"240\"/>");
        bold = true;
        break;
    case Section:
        ppr = QStringLiteral(
            "<w:keepNext/><w:jc w:val=\"center\"/><w:spacing w:before=\"200\" w:after=\"80\"/>");
        bold = true;
        break;
    case Body:
        ppr = QStringLiteral(
            "<w:jc w:val=\"both\"/><w:spacing w:after=\"60\"/><w:ind w:firstLine=\"567\"/>");
        break;
    case Plain:
        ppr = QStringLiteral("<w:spacing w:after=\"0\"/>");
        break;
    }
    return QStringLiteral("<w:p><w:pPr>") + ppr + QStringLiteral("</w:pPr>") + run(text, bold)
        + QStringLiteral("</w:p>");
}

// A cell of the parties' table: the heading lines bold, the rest plain.
QString cell(const QStringList &lines, int boldLines)
{
    // Two cells of 4800 match the two grid columns and the table width of 9600.
    QString out = QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"4800\" w:type=\"dxa\"/></w:tcPr>");
    for (int i = 0; i < lines.size(); ++i)
        out += i < boldLines ? QStringLiteral("<w:p><w:pPr><w:spacing w:after=\"60\"/></w:pPr>")
                + run(lines[i], true) + QStringLiteral("</w:p>")
                             : para(lines[i], Plain);
    return out + QStringLiteral("</w:tc>");
}

// The parties side by side, each with only the requisites it has; the
// signatures in a row of their own, so that they stand level.
QString requisitesTable()
{
    const QString row = QStringLiteral("<w:tr>");
    // cantSplit keeps the signature row from breaking across pages. Each signature cell starts
    // with an empty plain paragraph before its line.
    const QString signatures = QStringLiteral("<w:tr><w:trPr><w:cantSplit/></w:trPr>");
    return QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"9600\" w:type=\"dxa\"/>"
                          "<w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid>"
                          "<w:gridCol w:w=\"4800\"/><w:gridCol w:w=\"4800\"/></w:tblGrid>")
        + row + cell({lit(u"Подрядчик:"), lit(u"[подрядчик]"), lit(u"[реквизиты подрядчика]")}, 2)
        + cell({lit(u"Заказчик:"), lit(u"[заказчик]"), lit(u"[реквизиты заказчика]")}, 2)
        + QStringLiteral("</w:tr>") + signatures
        + cell({QString(), lit(u"[подпись подрядчика]")}, 0)
        + cell({QString(), lit(u"[подпись заказчика]")}, 0) + QStringLiteral("</w:tr></w:tbl>");
}

// Every bracketed key used in this body is in placeholders(), so fill can fill each of them.
QString documentXml()
{
    QString body;
    body += para(lit(u"ДОГОВОР № [номер]"), Title);
    body += para(lit(u"на выполнение ремонтно-отделочных работ"), Subtitle);
    // The city sits at the left and the date is pushed to a right tab at 9600. This fits inside
    // the text width set in sectPr below: 11906 − 1418 − 850 = 9638.
    body += QStringLiteral("<w:p><w:pPr><w:tabs><w:tab w:val=\"right\" w:pos=\"9600\"/></w:tabs>"
                           "<w:spacing w:after=\"240\"/></w:pPr>")
        + run(lit(u"г. [город]")) + QStringLiteral("<w:r><w:tab/></w:r>")
        + run(lit(u"«[день]» [месяц] [год]")) + QStringLiteral("</w:p>");
    const QList<std::pair<Style, QString>> text = {
        {Body,
         lit(u"[сторона заказчика], с одной стороны, и [сторона подрядчика], с другой "
             u"стороны, вместе именуемые \"Стороны\", заключили настоящий договор о "
             u"нижеследующем.")},
        {Section, lit(u"1. ПРЕДМЕТ ДОГОВОРА")},
        {Body,
         lit(u"1.1. Подрядчик обязуется по заданию Заказчика выполнить работы: [работа] "
             u"(далее — \"Работы\") на объекте: [объект], а Заказчик обязуется принять "
             u"Работы и оплатить их.")},
        {Body,
         lit(u"1.2. Перечень, объём и стоимость Работ определены сметой от [дата], которая "
             u"является неотъемлемой частью настоящего договора.")},
        {Body,
         lit(u"1.3. Работы выполняются из материалов Заказчика, если сметой не "
             u"предусмотрено иное.")},
        {Section, lit(u"2. ЦЕНА ДОГОВОРА И ПОРЯДОК РАСЧЁТОВ")},
        {Body,
         lit(u"2.1. Стоимость Работ по настоящему договору составляет [сумма] "
             u"([сумма прописью]).")},
        {Body,
         lit(u"2.2. Аванс в размере [сумма аванса] Заказчик выплачивает Подрядчику в "
             u"течение трёх банковских дней со дня подписания договора.")},
        {Body,
         lit(u"2.3. Оставшуюся часть стоимости Работ Заказчик оплачивает в течение пяти "
             u"банковских дней со дня подписания акта сдачи-приёмки выполненных работ.")},
        {Body,
         lit(u"2.4. Стоимость Работ изменяется только письменным соглашением Сторон, если "
             u"Заказчик изменит объём или состав Работ.")},
        {Section, lit(u"3. СРОКИ ВЫПОЛНЕНИЯ РАБОТ")},
        {Body,
         lit(u"3.1. Подрядчик приступает к Работам в течение пяти дней после получения "
             u"аванса и доступа на объект.")},
        {Body, lit(u"3.2. Срок выполнения Работ — ______ рабочих дней со дня их начала.")},
        {Body,
         lit(u"3.3. Срок продлевается на время задержки аванса, материалов или доступа на "
             u"объект по вине Заказчика.")},
        {Section, lit(u"4. ПРАВА И ОБЯЗАННОСТИ СТОРОН")},
        {Body,
         lit(u"4.1. Подрядчик обязуется выполнить Работы качественно, в соответствии со "
             u"строительными нормами и правилами, соблюдать правила техники безопасности "
             u"и пожарной безопасности, по окончании Работ вывезти строительный мусор.")},
        {Body,
         lit(u"4.2. Заказчик обязуется обеспечить доступ на объект, электроэнергию и воду, "
             u"своевременно принять и оплатить Работы.")},
        {Body,
         lit(u"4.3. Заказчик вправе в любое время проверять ход и качество Работ, не "
             u"вмешиваясь в деятельность Подрядчика.")},
        {Section, lit(u"5. СДАЧА И ПРИЁМКА РАБОТ")},
        {Body,
         lit(u"5.1. По окончании Работ Подрядчик извещает Заказчика о готовности и "
             u"передаёт ему акт сдачи-приёмки выполненных работ.")},
        {Body,
         lit(u"5.2. Заказчик в течение трёх дней подписывает акт или направляет Подрядчику "
             u"мотивированный отказ с перечнем недостатков, которые Подрядчик устраняет за "
             u"свой счёт в согласованный Сторонами срок.")},
        {Section, lit(u"6. ГАРАНТИИ")},
        {Body,
         lit(u"6.1. Подрядчик гарантирует качество выполненных Работ в течение 12 месяцев "
             u"со дня подписания акта сдачи-приёмки.")},
        {Body,
         lit(u"6.2. Недостатки, обнаруженные в гарантийный срок и возникшие по вине "
             u"Подрядчика, устраняются им за свой счёт.")},
        {Section, lit(u"7. ОТВЕТСТВЕННОСТЬ СТОРОН")},
        {Body,
         lit(u"7.1. За нарушение срока выполнения Работ Подрядчик уплачивает Заказчику пеню "
             u"в размере 0,1 % стоимости Работ за каждый день просрочки.")},
        {Body,
         lit(u"7.2. За нарушение срока оплаты Заказчик уплачивает Подрядчику пеню в размере "
             u"0,1 % неоплаченной суммы за каждый день просрочки.")},
        {Body,
         lit(u"7.3. Стороны освобождаются от ответственности за неисполнение обязательств "
             u"вследствие обстоятельств непреодолимой силы.")},
        {Section, lit(u"8. ПРОЧИЕ УСЛОВИЯ")},
        {Body,
         lit(u"8.1. Договор вступает в силу со дня подписания и действует до полного "
             u"исполнения Сторонами своих обязательств.")},
        {Body,
         lit(u"8.2. Споры разрешаются переговорами, а при недостижении согласия — в суде по "
             u"месту нахождения объекта.")},
        {Body,
         lit(u"8.3. Договор составлен в двух экземплярах, имеющих равную юридическую силу, "
             u"по одному для каждой из Сторон.")},
        {Section, lit(u"9. АДРЕСА, РЕКВИЗИТЫ И ПОДПИСИ СТОРОН")},
    };
    // Each entry becomes one paragraph in list order, so section headings and clauses print in the
    // order written above.
    for (const auto &[style, t] : text)
        body += para(t, style);
    body += requisitesTable();
    // The section properties must close the body, after the requisites table; they give the page
    // size and margins for the whole document.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                          "<w:document xmlns:w=\"http://schemas.openxmlformats.org/"
                          "wordprocessingml/2006/main\"><w:body>")
        + body
        + QStringLiteral("<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1134\" "
                         "w:right=\"850\" w:bottom=\"1134\" w:left=\"1418\" w:header=\"708\" "
                         "w:footer=\"708\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>");
}

} // namespace

// Builds the smallest package this template needs. The content types name the document and styles
// parts, the root relationship points at word/document.xml, and the document's relationship points
// at styles.xml.
QByteArray starterTemplate()
{
    const QByteArray types
        = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" "
          "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
          "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
          "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
          "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/></Types>";
    const QByteArray rels
        = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
          "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>";
    const QByteArray documentRels
        = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
          "relationships/styles\" Target=\"styles.xml\"/></Relationships>";
    // Sets document-wide defaults: Times New Roman, w:sz 22 in half-points (11 pt), Russian
    // language, no space after paragraphs. The paragraphs in documentXml override the spacing
    // where they set their own.
    const QByteArray styles
        = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
          "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
          "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Times New Roman\" "
          "w:hAnsi=\"Times New Roman\" w:cs=\"Times New Roman\" w:eastAsia=\"Times New Roman\"/>"
          "<w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/><w:lang w:val=\"ru-RU\"/></w:rPr>"
          "</w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after=\"0\" w:line=\"252\" "
          "w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults>"
          "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
          "<w:name w:val=\"Normal\"/></w:style></w:styles>";
    // The part names here must match the targets in the relationship and content-type XML above,
    // or the package will not open as a document.
    return office::ZipPackage::write(
        {{QStringLiteral("[Content_Types].xml"), types},
         {QStringLiteral("_rels/.rels"), rels},
         {QStringLiteral("word/_rels/document.xml.rels"), documentRels},
         {QStringLiteral("word/styles.xml"), styles},
         {QStringLiteral("word/document.xml"), documentXml().toUtf8()}});
}

} // namespace ruvo::Contract
