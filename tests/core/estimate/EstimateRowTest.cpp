/*
 * Checks the RowText name predicates and the row kind that EstimateRow derives from its name and
 * sum. A table of predicate pointers, each with its name, lets one nested loop run every predicate
 * against every sample name. Each case lists only the predicates expected to be true, and all
 * others are expected false. The second table pairs rows built by the shared helpers with their
 * expected kind and isTotalRow result. It shows that a sum or rate number makes a heading-like
 * name a position.
 */
#include "core/estimate/EstimateRow.h"
#include "core/TestSupport.h"
#include "core/estimate/EstimateTestRows.h"
#include "core/estimate/RowText.h"

#include <set>
#include <string>

using namespace ruvo;
using ruvo::test::named;
using ruvo::test::position;

namespace {

// Eight spaces, the indent that subsection headings and totals carry in the shared row helpers.
// Cases prefix it to show the predicates accept indented text.
const QString k8(8, QLatin1Char(' '));

using TextTest = bool (*)(const QString &);

// Each entry pairs a predicate with the spelling that the cases' yes sets use. If a name here
// differed from that spelling, every expectation for that predicate would turn false.
const struct
{
    const char *name;
    TextTest test;
} textTests[] = {
    {"startsWithSectionWord", RowText::startsWithSectionWord},
    {"hasSectionWord", RowText::hasSectionWord},
    {"hasSectionLabel", RowText::hasSectionLabel},
    {"hasSubsectionSign", RowText::hasSubsectionSign},
    {"hasSubsectionLabel", RowText::hasSubsectionLabel},
    {"hasTotalWordAnyCase", RowText::hasTotalWordAnyCase},
    {"hasTotalWord", RowText::hasTotalWord},
    {"hasTotalPhraseAnyCase", RowText::hasTotalPhraseAnyCase},
    {"hasSectionTotalText", RowText::hasSectionTotalText},
    {"hasSectionTotalLabel", RowText::hasSectionTotalLabel},
    {"hasSubsectionTotalText", RowText::hasSubsectionTotalText},
};

} // namespace

// Each site asks a slightly different question of the same name; every pair
// of tests parts on at least one name here.
TEST(RowText, EachTestAnswersItsOwnQuestion)
{
    // Near-identical names split the predicates. "РАЗДЕЛ" alone starts with and has the section
    // word but no label. One leading space keeps only hasSectionWord. Lowercase "раздел 1. полы"
    // answers false everywhere, and so does the empty name.
    const struct
    {
        QString name;
        std::set<std::string> yes; // the tests that answer true; all others false
    } cases[] = {
        {"", {}},
        {"Стены", {}},
        {"РАЗДЕЛ 1. КРОВЛЯ", {"startsWithSectionWord", "hasSectionWord", "hasSectionLabel"}},
        {"РАЗДЕЛ", {"startsWithSectionWord", "hasSectionWord"}},
        {" РАЗДЕЛ", {"hasSectionWord"}},
        {"  РАЗДЕЛ 2. Полы", {"hasSectionWord", "hasSectionLabel"}},
        {"См. РАЗДЕЛ 2", {"hasSectionWord", "hasSectionLabel"}},
        {"раздел 1. полы", {}},
        {"УСТАНОВКА РАЗДЕЛИТЕЛЬНЫХ ПОЛОС", {"hasSectionWord"}},
        {k8 + "§ 1.1. СТЕНЫ", {"hasSubsectionSign", "hasSubsectionLabel"}},
        {"§1.1 Стены", {"hasSubsectionSign"}},
        {"Работы по § 5 договора", {"hasSubsectionSign", "hasSubsectionLabel"}},
        {"Итого по разделу 1",
         {"hasTotalWordAnyCase", "hasTotalWord", "hasTotalPhraseAnyCase", "hasSectionTotalText",
          "hasSectionTotalLabel"}},
        {"Итого по разделу",
         {"hasTotalWordAnyCase", "hasTotalWord", "hasTotalPhraseAnyCase", "hasSectionTotalText"}},
        {"итого по разделу 1", {"hasTotalWordAnyCase", "hasTotalPhraseAnyCase"}},
        {"ИТОГО ПО РАЗДЕЛУ 1", {"hasSectionWord", "hasTotalWordAnyCase", "hasTotalPhraseAnyCase"}},
        {k8 + "Итого по § 1.1",
         {"hasSubsectionSign", "hasSubsectionLabel", "hasTotalWordAnyCase", "hasTotalWord",
          "hasTotalPhraseAnyCase", "hasSubsectionTotalText"}},
        {"Итого по §1",
         {"hasSubsectionSign", "hasTotalWordAnyCase", "hasTotalWord", "hasTotalPhraseAnyCase",
          "hasSubsectionTotalText"}},
        {"Итого", {"hasTotalWordAnyCase", "hasTotalWord"}},
        {"итого", {"hasTotalWordAnyCase"}},
        {"Итоговая уборка", {"hasTotalWordAnyCase", "hasTotalWord"}},
    };
    // Every name meets every predicate, so a predicate added to the table is checked against all
    // cases at once.
    for (const auto &c : cases) {
        for (const auto &t : textTests) {
            SCOPED_TRACE(c.name.toStdString() + " / " + t.name);
            // count() == 1 turns set membership into the expected bool. A predicate absent from
            // yes must answer false, so a case with an empty set expects all eleven predicates to
            // return false.
            EXPECT_EQ(t.test(c.name), c.yes.count(t.name) == 1);
        }
    }
}

// The kind goes by the name and by whether the row carries a rate number or
// a sum; the sums' own idea of a total goes by the name alone.
TEST(EstimateRow, KindsFromTheNameCell)
{
    // Kinds follow the predicates above. " РАЗДЕЛ" only has the section word and so is an
    // UnnamedHeading, while "  РАЗДЕЛ 2. Полы" also has a label and is a SectionHeading. The same
    // heading text with sum "5" becomes a Position.
    const struct
    {
        EstimateRow row;
        RowKind kind;
        // The cases give true only for names holding "Итого" in that exact case. "итого", "ИТОГО §
        // 2" and "ИТОГО работ" still get a total kind but are not total rows for the sums.
        bool totalRow;
    } cases[] = {
        {named(""), RowKind::Empty, false},
        {position("", "5", ""), RowKind::Position, false},
        {position("Штукатурка"), RowKind::Position, false},
        {named("РАЗДЕЛ 1. А"), RowKind::SectionHeading, false},
        {named("РАЗДЕЛ"), RowKind::SectionHeading, false},
        {named("  РАЗДЕЛ 2. Полы"), RowKind::SectionHeading, false},
        {named("См. РАЗДЕЛ 2"), RowKind::SectionHeading, false},
        {named(" РАЗДЕЛ"), RowKind::UnnamedHeading, false},
        {named("РАЗДЕЛ 1. А", "5"), RowKind::Position, false},
        {named(k8 + "§ 1.1. Б"), RowKind::SubsectionHeading, false},
        {named("Стены §"), RowKind::SubsectionHeading, false},
        {named("Стены"), RowKind::UnnamedHeading, false},
        {named("раздел"), RowKind::UnnamedHeading, false},
        {position("Работы по § 5 договора"), RowKind::Position, false},
        {position("УСТАНОВКА РАЗДЕЛИТЕЛЬНЫХ ПОЛОС"), RowKind::Position, false},
        {named("Итого по разделу 1"), RowKind::SectionTotal, true},
        {named(k8 + "Итого по § 1.1"), RowKind::SubsectionTotal, true},
        {named("итого"), RowKind::SectionTotal, false},
        {named("ИТОГО § 2"), RowKind::SubsectionTotal, false},
        {position("ИТОГО работ"), RowKind::SectionTotal, false},
        {position("Итого за работы"), RowKind::SectionTotal, true},
        {position("итого за работы"), RowKind::SectionTotal, false},
        {position("Итоговая уборка"), RowKind::SectionTotal, true},
    };
    for (const auto &c : cases) {
        // The sum goes into the trace because it, not just the name, can change the kind.
        SCOPED_TRACE(c.row.name().toStdString() + " / " + c.row.sum().toStdString());
        EXPECT_EQ(c.row.kind(), c.kind);
        EXPECT_EQ(c.row.isTotalRow(), c.totalRow);
    }
}
