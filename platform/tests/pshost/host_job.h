// A job of the host's printer with the user's choices in its DEVMODE,
// printed through the application-side GDI: the fixture of the tests of
// what the host makes of them.
#pragma once

#include <array>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "host_render.h"
#include "pshost/core/settings.h"
#include "vplat/bytes.h"

namespace pshost_test {

using vplat::testing::HaveGhostscript;
using vplat::testing::SpooledJob;

// The colours of the test's pages: page N is a box of colour N.
inline constexpr COLORREF kPageColours[] = {RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255), RGB(255, 0, 255), RGB(0, 200, 200)};

// Which page's colour a pixel has: 1 for the first, 0 white, -1 another.
inline int page_at(const Pixmap& p, int x, int y) {
  const auto c = p.at(x, y);
  if (c == std::array<int, 3>{255, 255, 255}) return 0;
  for (std::size_t i = 0; i < std::size(kPageColours); ++i) {
    const COLORREF k = kPageColours[i];
    if (std::abs(c[0] - GetRValue(k)) < 8 && std::abs(c[1] - GetGValue(k)) < 8 && std::abs(c[2] - GetBValue(k)) < 8)
      return static_cast<int>(i) + 1;
  }
  return -1;
}

class JobTest : public HostTest {
 protected:
  static DEVMODEW& pub(std::vector<BYTE>& dm) { return *reinterpret_cast<DEVMODEW*>(dm.data()); }
  static void set_host(std::vector<BYTE>& dm, std::size_t offset, std::uint32_t value) {
    vbytes::store_u32(dm.data() + pub(dm).dmSize + offset, value);
  }
  static std::uint32_t host_value(const std::vector<BYTE>& dm, std::size_t offset) {
    return vbytes::load_u32(dm.data() + reinterpret_cast<const DEVMODEW*>(dm.data())->dmSize + offset);
  }

  // A document of `pages` pages; each shows a box of its colour one to four
  // inches from the imageable area's corner, then what `draw` adds. The
  // job's id, or 0 when the DC or a call of the document failed.
  DWORD print_job(std::vector<BYTE>& dm, int pages, const std::function<void(HDC, int)>& draw = {}) {
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, reinterpret_cast<DEVMODEW*>(dm.data()));
    if (!dc) return 0;
    DOCINFOW di{sizeof(DOCINFOW), u"Choices", nullptr, nullptr, 0};
    const int job = StartDocW(dc, &di);
    bool ok = job > 0;
    for (int i = 0; ok && i < pages; ++i) {
      ok = StartPage(dc) > 0 && ok;
      HBRUSH brush = CreateSolidBrush(kPageColours[static_cast<std::size_t>(i) % std::size(kPageColours)]);
      RECT box{600, 600, 2400, 2400};
      FillRect(dc, &box, brush);
      DeleteObject(brush);
      if (draw) draw(dc, i);
      ok = EndPage(dc) > 0 && ok;
    }
    ok = (job > 0 && EndDoc(dc) > 0) && ok;
    DeleteDC(dc);
    return ok ? static_cast<DWORD>(job) : 0;
  }

  // The same, printed: the job's PostScript.
  std::string print(std::vector<BYTE>& dm, int pages, const std::function<void(HDC, int)>& draw = {}) {
    const DWORD job = print_job(dm, pages, draw);
    EXPECT_NE(0u, job) << GetLastError();
    return SpooledJob(job);
  }
};

}  // namespace pshost_test
