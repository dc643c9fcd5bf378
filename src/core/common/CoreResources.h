#pragma once

namespace ruvo {

// Registers the resources compiled into the core library (templates, word
// lists, the starter catalogue). A static library's resources are dropped by
// the linker unless something asks for them; every program calls this first.
void initCoreResources();

} // namespace ruvo
