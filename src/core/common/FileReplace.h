#pragma once

// The file-writing helpers moved to the lowest library, so that the document
// engines write through them too.
#include "office/FileWrite.h"
