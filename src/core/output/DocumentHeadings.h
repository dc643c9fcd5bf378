#pragma once

namespace ruvo {

struct DocumentParams;
struct HeadingTexts;

// Rows 40, 41 and 46 of the parameters from the template heading texts: the
// title and subtitle of the own template (estimate or act) or of the local
// estimate, and the contractor's word.
void setDocumentHeadings(DocumentParams &params, const HeadingTexts &headings);

} // namespace ruvo
