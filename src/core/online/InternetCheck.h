#pragma once

namespace ruvo {

// Whether the system reports a connection to the internet. A system that
// cannot tell counts as connected: the request itself then says what failed.
bool internetAvailable();

} // namespace ruvo
