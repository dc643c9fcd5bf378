/*
 * Checks the text helpers a contract uses to name its parties: the genitive case and gender of
 * Russian full names, the city taken from a free-form address, the kind of party inferred from
 * which register fields are set, and the wording of a party's introduction, signature line and
 * requisites. Each test runs a table of cases through one function and streams the failing input
 * alongside any mismatch. Every Cyrillic literal is written as UTF-16 and turned into a QString
 * through a local helper, so expected text keeps its exact characters whatever narrow source
 * encoding the compiler assumes.
 */
#include "core/output/ContractParty.h"

#include <gtest/gtest.h>

using namespace ruvo;

namespace {

// Converts a UTF-16 literal without going through any 8-bit encoding, so Cyrillic test data
// compares exactly.
QString lit(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// The table covers masculine and feminine endings, surnames that stay unchanged in the genitive, a
// hyphenated double surname where both halves change, initials with and without spaces, all
// capitals (the case is kept), a surname alone, and plain text that is left untouched and counted
// as not feminine.
TEST(PersonName, GenitiveAndGender)
{
    struct Case
    {
        const char16_t *name;
        const char16_t *genitive;
        bool feminine;
    };
    const Case cases[] = {
        {u"Петров Пётр Петрович", u"Петрова Петра Петровича", false},
        {u"Петрова Анна Сергеевна", u"Петровой Анны Сергеевны", true},
        {u"Сидоров Андрей Николаевич", u"Сидорова Андрея Николаевича", false},
        {u"Горький Игорь Ильич", u"Горького Игоря Ильича", false},
        {u"Кузнецова Мария Ильинична", u"Кузнецовой Марии Ильиничны", true},
        {u"Толстая Любовь Павловна", u"Толстой Любови Павловны", true},
        {u"Лукин Никита Павлович", u"Лукина Никиты Павловича", false},
        {u"Шевченко Ольга Петровна", u"Шевченко Ольги Петровны", true},
        {u"Черных Илья Львович", u"Черных Ильи Львовича", false},
        {u"Шмидт Павел Юрьевич", u"Шмидта Павла Юрьевича", false},
        {u"Петров-Водкин Лев Ильич", u"Петрова-Водкина Льва Ильича", false},
        {u"Петров П. П.", u"Петрова П. П.", false},
        {u"Иванова А.С.", u"Ивановой А.С.", true},
        {u"ИВАНОВ ИВАН ИВАНОВИЧ", u"ИВАНОВА ИВАНА ИВАНОВИЧА", false},
        {u"Петров", u"Петрова", false},
        // A text that is no name of a known form stays as it is.
        {u"директор по развитию", u"директор по развитию", false},
    };
    for (const Case &c : cases) {
        // The name is streamed with each failure, so a broken row can be found within the loop's
        // output.
        EXPECT_EQ(PersonName::genitive(lit(c.name)), lit(c.genitive)) << lit(c.name).toStdString();
        EXPECT_EQ(PersonName::feminine(lit(c.name)), c.feminine) << lit(c.name).toStdString();
    }
}

// The expected cities show the accepted markers, "г." with or without a space, "город" and "гор.",
// found in any comma- or newline-separated segment. An address without a town marker, a different
// settlement marker such as "пгт.", and an empty address all give an empty city.
TEST(ContractCity, FromTheAddress)
{
    struct Case
    {
        const char16_t *address;
        const char16_t *city;
    };
    const Case cases[] = {
        {u"г. Тула, ул. Садовая, д. 5", u"Тула"},
        {u"Тульская обл., г.Тула, ул. Садовая, д.5, кв.12", u"Тула"},
        {u"301650, Тульская обл., город Новомосковск, ул. Мира", u"Новомосковск"},
        {u"Московская обл.\nг. Химки\nул. Ленина, д. 1", u"Химки"},
        {u"гор. Санкт-Петербург, Невский пр., д. 1", u"Санкт-Петербург"},
        {u"Садовая ул., д.5", u""},
        {u"пгт. Дубна, ул. Мира", u""},
        {u"", u""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cityOfAddress(lit(c.address)), lit(c.city)) << lit(c.address).toStdString();
}

// The kind of a party follows from the data the registers hold for it.
TEST(ContractPartyKind, FromTheRegisteredData)
{
    using Kind = ContractParty::Kind;
    struct Case
    {
        const char *what;
        ContractParty party;
        Kind kind;
    };
    // Builds a party from its name, and optionally from a captureless lambda (converted to the
    // function pointer) that sets further fields. With the default null pointer only the name is
    // set.
    const auto party = [](const char16_t *name, void (*more)(ContractParty &) = nullptr) {
        ContractParty p;
        p.name = lit(name);
        if (more)
            more(p);
        return p;
    };
    // The rows show precedence: an "ИП" prefix in the name gives an entrepreneur even when a head
    // is set, while a head, a KPP, a legal form or quotes alone give an organisation. An INN or
    // passport alone gives a person, and an OGRN alone gives an entrepreneur.
    const Case cases[] = {
        {"a person with a passport",
         party(u"Иванов Пётр", [](ContractParty &p) { p.passport = lit(u"7001 123456"); }),
         Kind::Person},
        {"a person with an INN only",
         party(u"Иванов Пётр", [](ContractParty &p) { p.inn = lit(u"500100732259"); }),
         Kind::Person},
        {"a company by its legal form", party(u"ООО Ремонт"), Kind::Organisation},
        {"a company by quotes", party(u"\"Ремонт и К\""), Kind::Organisation},
        {"a company by its KPP",
         party(u"Ремонт", [](ContractParty &p) { p.kpp = lit(u"770101001"); }), Kind::Organisation},
        {"a company by its head",
         party(u"Ремонт", [](ContractParty &p) { p.boss = lit(u"Петров П. П."); }),
         Kind::Organisation},
        {"an entrepreneur by name, even with a head",
         party(u"ИП Соколов Иван Петрович",
               [](ContractParty &p) { p.boss = lit(u"Соколов И. П."); }),
         Kind::Entrepreneur},
        {"an entrepreneur by OGRN",
         party(u"Соколов Иван", [](ContractParty &p) { p.ogrn = lit(u"304500116000157"); }),
         Kind::Entrepreneur},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.party.kind(), c.kind) << c.what;
}

// What a party without its head or its data gives: blanks to write in, never
// a label without a value.
TEST(ContractPartyText, MissingDataGivesBlanksNotEmptyLabels)
{
    // Without a head, the introduction puts a blank where the representative goes, the signature
    // has blanks on both sides, and requisites are an empty string rather than labels with nothing
    // after them.
    ContractParty company;
    company.name = lit(u"АО «Стройка»");
    EXPECT_EQ(company.introduction(lit(u"Заказчик")),
              lit(u"АО «Стройка», именуемое в дальнейшем \"Заказчик\", в лице _______________, "
                  u"действующего(ей) на основании Устава"));
    EXPECT_EQ(company.signatureLine(), lit(u"_______________ / _______________ /"));
    EXPECT_EQ(company.requisites(), QString());
    // Both phone lines are joined with ", " into one requisite line. The head then appears in the
    // genitive in the introduction and as a surname with initials in the signature.
    company.boss = lit(u"Орлов Олег Олегович");
    company.phone = lit(u"+7 495 000-00-00\n+7 495 000-00-01");
    EXPECT_EQ(company.requisites(), lit(u"Телефон: +7 495 000-00-00, +7 495 000-00-01"));
    EXPECT_TRUE(company.introduction(lit(u"Подрядчик"))
                    .endsWith(lit(u"в лице руководителя Орлова Олега Олеговича, действующего на "
                                  u"основании Устава")));
    EXPECT_EQ(company.signatureLine(), lit(u"_______________ / Орлов О. О. /"));

    // A bare name with no legal form and no data gets the gender-neutral wording, no
    // representative clause, and signs under its own name.
    ContractParty crew;
    crew.name = lit(u"Бригада Соколова");
    EXPECT_EQ(crew.introduction(lit(u"Подрядчик")),
              lit(u"Бригада Соколова, именуемый(ая) в дальнейшем \"Подрядчик\""));
    EXPECT_EQ(crew.signatureLine(), lit(u"_______________ / Бригада Соколова /"));
}

} // namespace
