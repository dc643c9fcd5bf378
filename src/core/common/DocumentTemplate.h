#pragma once

namespace ruvo {

// The template selector of an estimate, in its order: the program's own
// sheet ("Шаблон Смета.xlsx", acts take it too), the commercial offer and
// the local estimate. Stored and shown as its index; converted where it is
// read or written.
enum class DocumentTemplate { Own = 0, Offer = 1, Local = 2 };

} // namespace ruvo
