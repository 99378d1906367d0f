// Where the rendering script that job-stream tests prove their streams with
// lies: VORL_RENDER_PCLXL of the environment, else the build's wrapper of
// tools/render/render-pclxl, which finds GhostPCL's gpcl6 by GPCL6, on PATH
// or where the build found it. Without a gpcl6 the tests skip, saying why.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef VORL_RENDER_PCLXL_DEFAULT
#error "a test program that renders is compiled with VORL_RENDER_PCLXL_DEFAULT"
#endif

namespace vtest {

namespace render_tool_detail {

struct Renderer {
  std::filesystem::path script;
  std::string missing;  // empty when the script can render
};

// Asked once a process: the script's own check says whether it finds a gpcl6.
inline const Renderer& Find() {
  static const Renderer found = [] {
    Renderer r;
    const char* e = std::getenv("VORL_RENDER_PCLXL");
    r.script = e && *e ? e : VORL_RENDER_PCLXL_DEFAULT;
    if (!std::filesystem::exists(r.script)) {
      r.missing = "no rendering script at " + r.script.string();
      return r;
    }
    const std::string command = "'" + r.script.string() + "' --check 2>&1";
    std::string said;
    if (FILE* p = ::popen(command.c_str(), "r")) {
      char block[512];
      for (std::size_t n; (n = std::fread(block, 1, sizeof block, p)) > 0;) said.append(block, n);
      if (::pclose(p) == 0) return r;
    }
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    r.missing = said.empty() ? "the rendering script " + r.script.string() + " cannot run" : said;
    return r;
  }();
  return found;
}

}  // namespace render_tool_detail

// Why job streams cannot be rendered here (no gpcl6, and how to get it);
// empty when they can.
inline std::string RendererMissing() { return render_tool_detail::Find().missing; }

// The rendering script (render-pclxl JOB OUTDIR [DPI] [PAGES]) when it can
// render; otherwise a path that does not exist, so that a test asking
// whether the tool exists skips.
inline std::filesystem::path RenderTool() {
  const auto& r = render_tool_detail::Find();
  if (r.missing.empty()) return r.script;
  return r.script.string() + " (cannot render: " + r.missing + ")";
}

}  // namespace vtest
