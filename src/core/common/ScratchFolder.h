#pragma once

// Scratch folders live with the document engines, whose conversions need
// them too; the core keeps its old name for them.
#include "office/ScratchFolder.h"
