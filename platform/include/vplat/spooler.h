// The print spooler: printers and their data, forms, printer and driver information, and spool jobs.
#pragma once

#include "vplat/errors.h"
#include "vplat/types.h"
