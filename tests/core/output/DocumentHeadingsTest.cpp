/*
 * Checks that setDocumentHeadings chooses the document title from HeadingTexts by kind and
 * template. The own estimate, the act and the local template each get their own title. An act on
 * template 1 and a KS-2 act get an empty title.
 */
#include "core/output/DocumentHeadings.h"
#include "core/TestSupport.h"
#include "core/estimate/DocumentParams.h"
#include "core/output/HeadingTexts.h"

using namespace ruvo;

namespace {

TEST(DocumentHeadings, ByKindAndTemplate)
{
    const HeadingTexts h;
    const struct
    {
        DocumentKind kind;
        int templateIndex;
        QString name;
    } cases[] = {{DocumentKind::Estimate, 0, h.estimateTitle},
                 {DocumentKind::Act, 0, h.actTitle},
                 {DocumentKind::Estimate, 2, h.localTitle},
                 {DocumentKind::Act, 1, {}},
                 {DocumentKind::Ks2Act, 0, {}}};
    for (const auto &c : cases) {
        DocumentParams p;
        p.kind = c.kind;
        p.templateKind = DocumentTemplate(c.templateIndex);
        setDocumentHeadings(p, h);
        EXPECT_EQ(p.documentTitle, c.name) << int(c.kind) << "/" << c.templateIndex;
    }
}

} // namespace
