#include "platform/text.h"
#include "session/state.h"
