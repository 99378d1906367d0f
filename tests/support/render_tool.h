// Where render-pclxl, the PCL XL interpreter that job-stream tests render
// with, lies: VORL_RENDER_PCLXL of the environment, else the build's default
// that the test program is compiled with.
#pragma once

#include <cstdlib>
#include <filesystem>

#ifndef VORL_RENDER_PCLXL_DEFAULT
#error "a test program that renders is compiled with VORL_RENDER_PCLXL_DEFAULT"
#endif

namespace vtest {

inline std::filesystem::path RenderTool() {
  if (const char* e = std::getenv("VORL_RENDER_PCLXL")) return e;
  return VORL_RENDER_PCLXL_DEFAULT;
}

}  // namespace vtest
