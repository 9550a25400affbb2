#include "platform/text.h"
#include "sim/model/terminal.h"
