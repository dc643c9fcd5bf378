#pragma once

namespace ruvo {

// The name of a database file layer that passes everything to the engine's
// own one, except that writes and syncs meet the fault injected with
// injectWriteFault() as a broken disk would, and that it remembers why a
// write or sync failed: some statements (sqlcipher_export) report any
// failure inside them only as a text. Registered on the first call.
const char *writeFaultVfsName();

// The errno of the last write or sync through that layer on this thread that
// failed (ENOSPC for a full disk), or 0; taking it clears it.
int takeWriteFailure();

} // namespace ruvo
