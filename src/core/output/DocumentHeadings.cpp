#include "core/output/DocumentHeadings.h"

#include "core/estimate/DocumentParams.h"
#include "core/output/HeadingTexts.h"

namespace ruvo {

void setDocumentHeadings(DocumentParams &p, const HeadingTexts &h)
{
    p.documentTitle.clear();
    p.documentSubtitle.clear();
    if (p.templateKind == DocumentTemplate::Own && p.kind == DocumentKind::Estimate) {
        p.documentTitle = h.estimateTitle;
        p.documentSubtitle = h.estimateSubtitle;
    } else if (p.templateKind == DocumentTemplate::Own && p.kind == DocumentKind::Act) {
        p.documentTitle = h.actTitle;
        p.documentSubtitle = h.actSubtitle;
    } else if (p.templateKind == DocumentTemplate::Local) {
        p.documentTitle = h.localTitle;
        p.documentSubtitle = h.localSubtitle;
    }
    p.contractorHeading = h.contractorHeading;
}

} // namespace ruvo
