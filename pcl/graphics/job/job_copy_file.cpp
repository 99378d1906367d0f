// The job copy file.
#include "job/job_copy_file.h"

#include "output/files.h"
#include "output/output_channel.h"
#include "output/resource_texts.h"
#include "pclcommon/base/resource_ids.h"
#include "pdev/pdev.h"

namespace vorlgfx {

bool IsCopyFileFolder(const WCHAR* dir) {
  const std::u16string_view d = dir ? std::u16string_view(dir) : std::u16string_view();
  // A drive's folder ("c:\...") or a share's ("\\server\share\..."), never
  // the device namespaces ("\\.\", "\\?\").
  const bool drive = d.size() >= 3 && ((d[0] | 0x20) >= u'a' && (d[0] | 0x20) <= u'z') && d[1] == u':' &&
                     (d[2] == u'\\' || d[2] == u'/');
  const bool share = d.size() > 2 && d[0] == u'\\' && d[1] == u'\\' && d[2] != u'.' && d[2] != u'?';
  if (!drive && !share) return false;
  // No step up out of the folder the settings name.
  std::size_t start = 0;
  while (start <= d.size()) {
    const std::size_t end = d.find_first_of(u"\\/\u00A5", start);
    const std::u16string_view part = d.substr(start, end == std::u16string_view::npos ? d.npos : end - start);
    if (part == u"..") return false;
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  return true;
}

bool JobCopyFilePath(const WCHAR* dir, const WCHAR* name, std::u16string& out) {
  const std::u16string_view d = dir ? std::u16string_view(dir) : std::u16string_view();
  const std::u16string_view n = name ? std::u16string_view(name) : std::u16string_view();
  if (!IsCopyFileFolder(dir) || n.empty() || n == u"." || n == u".." ||
      n.find_first_of(u"\\/:\u00A5") != std::u16string_view::npos)
    return false;
  std::u16string folder(d);
  if (folder.back() != u'\\') folder += u'\\';
  WCHAR short_form[MAX_PATH] = {};
  const DWORD k = GetShortPathNameW(folder.c_str(), short_form, MAX_PATH);
  if (k > 0 && k < MAX_PATH) folder.assign(short_form, k);
  out = folder + std::u16string(n) + kJobCopyExtension;
  return true;
}

int OpenJobCopyFile(PrinterPdev& pdev) {
  const WCHAR* dir = GetPdevSettingString(pdev, vorl::DDMID::JobCopyFileDirectory);
  const WCHAR* name = GetPdevSettingString(pdev, vorl::DDMID::JobCopyFileName);
  const HMODULE resources = pdev.channel ? pdev.channel->resources : nullptr;
  // A folder or name that would lead elsewhere gives no copy, and no folder
  // is made for it.
  std::u16string path;
  if (!pdev.channel || !JobCopyFilePath(dir, name, path)) return 0;
  const int made = CreateDirectoryPath(resources, dir);
  if (made == kDirectoryCancel) return -1;
  if (made == kDirectoryGoOn) return 0;
  if (!JobCopyFilePath(dir, name, path)) return 0;
  pdev.channel->message_id = vorlres::id(vorlres::StringId::kCopyFileWriteFailed);
  // A file that cannot be made leaves the job printing without its copy.
  (void)TeeToFile(pdev.channel, path.c_str());
  return 0;
}

}  // namespace vorlgfx
