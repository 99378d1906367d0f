// The faces a watermark's text may be set in.
#include "font_faces.h"

#include <algorithm>
#include <vector>

#include "printer_model.h"
#include "pclcommon/model/model_file.h"
#include "pclcommon/model/model_query.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace runner {
namespace {

// How many faces a refusal names before it counts the rest.
constexpr std::size_t kFacesNamed = 12;

int CALLBACK add_truetype_family(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM list) {
  auto* faces = reinterpret_cast<std::vector<std::u16string>*>(list);
  // Turned faces ("@...") are not offered.
  if ((type & TRUETYPE_FONTTYPE) && font && font->lfFaceName[0] != u'@') faces->emplace_back(font->lfFaceName);
  return 1;
}

// The machine's TrueType families, as the screen lists them; false when the
// screen cannot be had.
bool machine_faces(std::vector<std::u16string>& out) {
  HDC dc = GetDC(nullptr);
  if (!dc) return false;
  EnumFontFamiliesW(dc, nullptr, add_truetype_family, reinterpret_cast<LPARAM>(&out));
  ReleaseDC(nullptr, dc);
  return true;
}

// The printer's resident fonts, the model's tables by their names (cut to
// a face name's length, as the sheet shows them); false when one cannot be
// read.
bool printer_faces(ModelContext& model, std::vector<std::u16string>& out) {
  for (std::uint16_t n = 1; n != 0; ++n) {
    ModelRecordPtr record;
    const PclStatus s = GetModelRecord(false, model.model, model.base, ModelRecordKind::kTable, n, record);
    if (s == kPclNotFound) return true;
    if (s != kPclOk) return false;
    const WCHAR* name = GetRecordName(record.get());
    if (!name || !*name || *name == u'@') continue;
    out.emplace_back(std::u16string_view(name).substr(0, LF_FACESIZE - 1));
  }
  return true;
}

}  // namespace

std::optional<std::string> face_refusal(const std::string& printer, const std::string& ui, const std::string& name,
                                        const std::u16string& face, bool& machine_failed) {
  machine_failed = false;
  auto failed = [&](const std::string& what) {
    const DWORD cause = GetLastError();
    machine_failed = true;
    return "setting " + name + ": " + what + " (error " + std::to_string(cause ? cause : ERROR_INVALID_DATA) + ")";
  };
  std::vector<std::u16string> faces;
  SetLastError(ERROR_SUCCESS);
  if (!machine_faces(faces)) return failed("the machine's fonts could not be read");
  if (std::find(faces.begin(), faces.end(), face) != faces.end()) return std::nullopt;
  const PrinterModel opened(printer, ui);
  if (opened.error()) {
    machine_failed = true;
    return opened.error();
  }
  SetLastError(ERROR_SUCCESS);
  if (opened.model() && !printer_faces(*opened.model(), faces)) return failed("the printer's fonts could not be read");
  if (std::find(faces.begin(), faces.end(), face) != faces.end()) return std::nullopt;
  std::sort(faces.begin(), faces.end());
  faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
  std::string named;
  for (std::size_t i = 0; i < faces.size() && i < kFacesNamed; ++i)
    named += (i ? ", \"" : "\"") + vplat::to_utf8(faces[i]) + "\"";
  if (faces.size() > kFacesNamed) named += " and " + std::to_string(faces.size() - kFacesNamed) + " more";
  return "setting " + name + ": neither the machine nor the printer has a font \"" + vplat::to_utf8(face) +
         "\"; the faces there are " + (named.empty() ? "none" : named);
}

}  // namespace runner
