// Compiled with the engine's view of the source: a lower layer's header is found, a higher
// layer's is not.
#include "platform/datetime.h"
#include "sheets/sheet_context.h"
