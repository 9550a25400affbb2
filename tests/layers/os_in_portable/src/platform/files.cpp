#include "platform/text.h"
#include "platform/posix/posix_platform.h"
