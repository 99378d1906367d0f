// What every test source includes, precompiled once per build tree: the
// standard headers and GoogleTest with GoogleMock.
#pragma once

#include "std.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
