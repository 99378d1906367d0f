// Everything of the platform that the deliverables use, in one include.
#pragma once

#include "vplat/types.h"
#include "vplat/errors.h"
#include "vplat/devmode.h"
#include "vplat/devcaps.h"
#include "vplat/kernel.h"
#include "vplat/files.h"
#include "vplat/registry.h"
#include "vplat/spooler.h"
#include "vplat/modules.h"
#include "vplat/gdi.h"
#include "vplat/message_box.h"
#include "vplat/user_basics.h"
