#include "core/output/DocumentHeadings.h"

#include "core/estimate/DocumentParams.h"
#include "core/output/HeadingTexts.h"

namespace ruvo {

void setDocumentHeadings(DocumentParams &p, const HeadingTexts &h)
{
    p.documentTitle.clear();
    p.documentSubtitle.clear();
    if (p.templateIndex == 0 && p.kind == DocumentKind::Estimate) {
        p.documentTitle = h.editSmetaName;
        p.documentSubtitle = h.editSmeta;
    } else if (p.templateIndex == 0 && p.kind == DocumentKind::Act) {
        p.documentTitle = h.editAktName;
        p.documentSubtitle = h.editAkt;
    } else if (p.templateIndex == 2) {
        p.documentTitle = h.editLocal;
        p.documentSubtitle = h.editAfterLocal;
    }
    p.editPodryad = h.editPodryad;
}

} // namespace ruvo
