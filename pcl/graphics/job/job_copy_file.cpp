// The job copy file.
#include "job_copy_file.h"

#include "files.h"
#include "output_channel.h"
#include "pdev.h"
#include "resource_texts.h"

namespace vorlgfx {

bool JobCopyFilePath(const WCHAR* dir, const WCHAR* name, std::u16string& out) {
  const std::u16string_view d = dir ? std::u16string_view(dir) : std::u16string_view();
  const std::u16string_view n = name ? std::u16string_view(name) : std::u16string_view();
  if (d.empty() || n.empty() || n == u"." || n == u".." ||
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
  const int made = CreateDirectoryPath(resources, dir);
  if (made == kDirectoryCancel) return -1;
  if (made == kDirectoryGoOn) return 0;
  std::u16string path;
  if (!pdev.channel || !JobCopyFilePath(dir, name, path)) return 0;
  pdev.channel->message_id = kCopyFileWriteFailedStringId;
  // A file that cannot be made leaves the job printing without its copy.
  (void)TeeToFile(pdev.channel, path.c_str());
  return 0;
}

}  // namespace vorlgfx
