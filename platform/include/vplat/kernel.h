// Memory (global memory, private heaps), synchronisation (critical sections, interlocked calls), UTF-16 strings and the wsprintf family, code pages, and the system facts (user and computer name, OS version, locale, time).
#pragma once

#include "vplat/errors.h"
#include "vplat/types.h"
