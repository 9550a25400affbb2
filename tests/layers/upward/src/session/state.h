#include "platform/text.h"
#include "shell/frame.h"
