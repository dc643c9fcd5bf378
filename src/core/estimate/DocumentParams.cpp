#include "core/estimate/DocumentParams.h"

#include "core/common/DateText.h"
#include "core/common/NumberText.h"

#include <cmath>
#include <functional>

namespace ruvo {

namespace {

QString flag(bool on)
{
    return on ? QStringLiteral("-1") : QStringLiteral("0");
}

QString amountText(double value)
{
    return formatGeneral(value);
}

bool readFlag(const QString &text, bool *out)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        *out = true;
        return true;
    }
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        *out = false;
        return true;
    }
    bool ok = false;
    const int n = t.toInt(&ok);
    if (ok)
        *out = n != 0;
    return ok;
}

bool readIndex(const QString &text, int count, int *out)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < 0 || n >= count)
        return false;
    *out = n;
    return true;
}

bool readAmount(const QString &text, double *out)
{
    if (text.trimmed().isEmpty()) {
        *out = 0;
        return true;
    }
    double v = 0;
    if (!tryParseNumber(text, &v) || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

// One parameter row: its key, how it is written and how it is read back.
struct Field
{
    const char16_t *key;
    std::function<QString(const DocumentParams &)> write;
    std::function<bool(DocumentParams &, const QString &)> read; // empty: not read
};

Field text(const char16_t *key, QString DocumentParams::*member)
{
    return {key, [member](const DocumentParams &p) { return p.*member; },
            [member](DocumentParams &p, const QString &v) {
                p.*member = v;
                return true;
            }};
}

Field amount(const char16_t *key, double DocumentParams::*member)
{
    return {key, [member](const DocumentParams &p) { return amountText(p.*member); },
            [member](DocumentParams &p, const QString &v) {
                return readAmount(v, &(p.*member));
            }};
}

Field check(const char16_t *key, bool DocumentParams::*member)
{
    return {key, [member](const DocumentParams &p) { return flag(p.*member); },
            [member](DocumentParams &p, const QString &v) {
                return readFlag(v, &(p.*member));
            }};
}

Field index(const char16_t *key, int DocumentParams::*member, int count)
{
    return {key, [member](const DocumentParams &p) { return QString::number(p.*member); },
            [member, count](DocumentParams &p, const QString &v) {
                return readIndex(v, count, &(p.*member));
            }};
}

Field exportOnly(const char16_t *key, std::function<QString(const DocumentParams &)> write)
{
    return {key, std::move(write), {}};
}

const QList<Field> &fields()
{
    using P = DocumentParams;
    static const QList<Field> list {
        {u"DateEdit", [](const P &p) { return shortDate(p.date); },
         [](P &p, const QString &v) {
             const QDate d = parseShortDate(v.trimmed());
             if (!d.isValid())
                 return false;
             p.date = d;
             return true;
         }},
        index(u"ComboBox3", &P::kind, P::kindCount),
        index(u"ComboBoxShablon", &P::shablon, P::shablonCount),
        text(u"NumericSmetaWord", &P::numberPrefix),
        text(u"NumericSmeta", &P::number),
        text(u"Edit5", &P::totalText),
        text(u"Edit6", &P::worksText),
        text(u"Edit4", &P::materialsText),
        text(u"Form2.ComboBoxZakaz", &P::customer),
        text(u"Form2.ComboBoxObject", &P::object),
        text(u"Form2.ComboBoxPodryad", &P::contractor),
        text(u"Form2.ComboBoxNameWork", &P::nameWork),
        text(u"Form2.EditProveril", &P::proveril),
        text(u"Form2.EditSostavil", &P::sostavil),
        check(u"Form2.CheckBoxProveril", &P::checkProveril),
        check(u"Form2.CheckBoxSostavil", &P::checkSostavil),
        index(u"Form2.EditValuta", &P::currency, P::currencyCount),
        amount(u"Form2.EditPrihod", &P::prihod),
        text(u"Form2.EditKomPrihod", &P::komPrihod),
        amount(u"Form2.EditZarplata", &P::zarplata),
        text(u"Form2.EditKomZarplata", &P::komZarplata),
        amount(u"Form2.EditCheki", &P::cheki),
        amount(u"Form2.EditProchii", &P::prochii),
        text(u"Form2.EditKomPro", &P::komPro),
        amount(u"Form2.EditDostavka", &P::dostavka),
        amount(u"Form2.EditOstatok", &P::ostatok),
        check(u"Form2.CheckBoxOstatok", &P::checkOstatok),
        amount(u"Form2.EditAvans", &P::avans),
        text(u"Form2.EditKomAva", &P::komAva),
        amount(u"Form2.EditPodem", &P::podem),
        amount(u"Form2.EditPodTonn", &P::podTonn),
        amount(u"Form2.EditPodCena", &P::podCena),
        amount(u"Form2.EditPodEtazh", &P::podEtazh),
        index(u"Form2.ComboBoxTonn", &P::tonn, P::tonnCount),
        amount(u"Form2.EditZakupka", &P::zakupka),
        {u"Form2.SpinEditZakupka", [](const P &p) { return QString::number(p.spinZakupka); },
         [](P &p, const QString &v) {
             double d = 0;
             if (!tryParseNumber(v, &d) || d < 0 || d > 100)
                 return false;
             p.spinZakupka = int(std::lround(d));
             return true;
         }},
        check(u"Form2.CheckBoxCheckBoxZakupkaAuto", &P::zakupkaAuto),
        text(u"Form2.EditKomVse", &P::komVse),
        check(u"Form2.CheckBoxKomVse", &P::checkKomVse),
        exportOnly(u"EditSmetaName", [](const P &p) { return p.smetaName; }),
        exportOnly(u"EditSmeta", [](const P &p) { return p.smetaSub; }),
        exportOnly(u"Label5",
                   [](const P &p) { return EstimateTotals::totalLabel(p.documentKind()); }),
        exportOnly(u"ZakazAndObject.CheckBoxUridDan",
                   [](const P &p) { return flag(p.zakazUridDan); }),
        exportOnly(u"PodryadList.CheckBoxUridDan",
                   [](const P &p) { return flag(p.podryadUridDan); }),
        exportOnly(u"TabControl1.TabIndex", [](const P &p) { return QString::number(p.tabIndex); }),
        exportOnly(u"EditFromAktSmeta.EditPodryad", [](const P &p) { return p.editPodryad; }),
        exportOnly(u"SummaWord", [](const P &p) { return p.summaWord; }),
    };
    return list;
}

} // namespace

DocumentAmounts DocumentParams::amounts() const
{
    DocumentAmounts a;
    a.advance = avans;
    a.lifting = podem;
    a.purchase = zakupka;
    a.income = prihod;
    a.wages = zarplata;
    a.receipts = cheki;
    a.other = prochii;
    a.transport = dostavka;
    a.deductBalance = checkOstatok;
    return a;
}

void DocumentParams::clearForNewDocument(const QDate &today)
{
    date = today;
    numberPrefix.clear();
    number = QStringLiteral("1");
    prihod = zarplata = cheki = prochii = dostavka = ostatok = avans = 0;
    podem = podTonn = podCena = podEtazh = zakupka = 0;
    checkOstatok = zakupkaAuto = checkKomVse = false;
    nameWork.clear();
    komPrihod.clear();
    komZarplata.clear();
    komPro.clear();
    komAva.clear();
    komVse.clear();
}

void DocumentParams::setHeadings(const HeadingTexts &h)
{
    smetaName.clear();
    smetaSub.clear();
    if (shablon == 0 && documentKind() == DocumentKind::Smeta) {
        smetaName = h.editSmetaName;
        smetaSub = h.editSmeta;
    } else if (shablon == 0 && documentKind() == DocumentKind::Akt) {
        smetaName = h.editAktName;
        smetaSub = h.editAkt;
    } else if (shablon == 2) {
        smetaName = h.editLocal;
        smetaSub = h.editAfterLocal;
    }
    editPodryad = h.editPodryad;
}

QList<std::pair<QString, QString>> DocumentParams::rows() const
{
    QList<std::pair<QString, QString>> out;
    out.reserve(fields().size());
    for (const Field &f : fields())
        out.append({QString::fromUtf16(f.key), f.write(*this)});
    return out;
}

int DocumentParams::readRows(const QStringList &values)
{
    int n = 0;
    for (const QString &v : values) {
        if (n >= readRowCount || !fields().at(n).read(*this, v))
            break;
        ++n;
    }
    return n;
}

const QStringList &DocumentParams::keys()
{
    static const QStringList list = [] {
        QStringList k;
        for (const Field &f : fields())
            k << QString::fromUtf16(f.key);
        return k;
    }();
    return list;
}

namespace DocumentRules {

double lifting(double quantity, double price, double floors, double current)
{
    if (quantity > 0 && price > 0 && floors > 0)
        return quantity * price * floors;
    return current;
}

double purchasing(double receipts, int percent, bool on, double current)
{
    if (on && receipts > 0)
        return percent * receipts / 100;
    return current;
}

QString tidyObjectText(const QString &text)
{
    const auto wordStart = [](const QString &t, qsizetype i) {
        return i == 0 || !t.at(i - 1).isLetterOrNumber();
    };
    QString out = text;
    for (qsizetype i = out.indexOf(u"Ул."); i >= 0; i = out.indexOf(u"Ул.", i + 1)) {
        if (wordStart(out, i)) {
            out[i] = u'у';
            break;
        }
    }
    for (qsizetype i = out.indexOf(u"ул."); i >= 0; i = out.indexOf(u"ул.", i + 1)) {
        const qsizetype next = i + 3;
        if (!wordStart(out, i) || next >= out.size() || out.at(next).isSpace())
            continue;
        out[next] = out.at(next).toUpper();
        out.insert(next, u' ');
    }
    return out;
}

} // namespace DocumentRules
} // namespace ruvo
