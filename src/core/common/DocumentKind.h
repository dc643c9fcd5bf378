#pragma once

namespace ruvo {

// The document kind selector, in its order. Stored and shown as its index;
// converted where it is read or written.
enum class DocumentKind { Estimate = 0, Act = 1, Ks2Act = 2 };

} // namespace ruvo
