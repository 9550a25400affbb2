#include "platform/text.h"
#include "download/merge.h"
