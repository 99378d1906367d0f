// The job DEVMODE that vorlui hands GDI for a printer DC, and the page set-up
// (paper and margins) that goes with it as its tail and, page by page, with
// escape 0x5010.
#include <cstring>

#include "core/escapes/escape_sender.h"
#include "core/events/job_events.h"
#include "core/jobs/job_records.h"
#include "drivershared/handles.h"
#include "pclcommon/devmode/devmode_merge.h"
#include "pclcommon/devmode/printer_data_upgrade.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/papers/papers_forms.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"
#include "pclcommon/stores/paper_margins.h"
#include "vplat/bytes.h"

using vorl::DDMID;

namespace vorlui {
namespace {

// The bytes of an application's DEVMODE as GDI hands it over: its public
// part and its driver part, at least a whole public part.
std::size_t DevmodeBytes(const DEVMODEW* dm) {
  if (!dm || dm->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) return 0;
  return static_cast<std::size_t>(dm->dmSize) + dm->dmDriverExtra;
}

// The model paper id of the DEVMODE's form, and the form index itself; false
// when the form has no model paper.
bool JobPaper(ModelContext* model, HANDLE printer, const SettingsView& settings, std::uint16_t& form,
              std::uint16_t& paper) {
  const SettingResult<std::uint32_t> index = settings.Unsigned(DDMID::PaperSize);
  if (!index) return false;
  form = static_cast<std::uint16_t>(*index);
  return FormIndexToPaperId(model, printer, form, &paper) == 1;
}

}  // namespace

PageSetupBytes MakePageSetup(std::uint16_t paper, const std::uint16_t (&margins)[4]) {
  PageSetupBytes out{};
  vbytes::store_u16(out.data(), paper);
  for (int i = 0; i < 4; ++i) vbytes::store_u16(out.data() + 2 + 2 * i, margins[i]);
  return out;
}

int GetJobPaperMargins(ModelContext* model, HANDLE printer, std::uint16_t paper, std::uint32_t use_user_store,
                       std::uint16_t (&margins)[4]) {
  for (std::uint16_t& m : margins) m = escape::kPageSetupDefaultMargin;
  if (!model) return -1;
  std::int32_t stored[4] = {};
  bool found = false;
  if (use_user_store != 0) {
    ModelText path;
    found = ReadModelRegistryPath(model->model, 0, path) == kPclOk &&
            ReadPaperMarginHkcu(printer, path.get(), paper, stored) == kMarginOk;
  }
  if (!found) {
    PaperMarginArray* array = LoadPaperMarginArray(printer);
    found = array && FindPaperMarginInArray(printer, array, paper, stored) == kMarginOk;
    if (array) FreePaperMarginArray(array);
  }
  if (!found && GetDefaultMarginsRaw(stored) != kMarginOk) return -1;
  // Stored a, b, c, d go out as c, d, a, b.
  const int order[4] = {2, 3, 0, 1};
  for (int i = 0; i < 4; ++i) margins[i] = static_cast<std::uint16_t>(stored[order[i]]);
  return 0;
}

int BuildJobDevmode(ModelContext* model, HANDLE printer, const std::uint8_t* devmode, DEVMODEW** out) {
  auto* bytes = const_cast<std::uint8_t*>(devmode);
  const SettingsView settings = SettingsView::OfDevmode(bytes, nullptr);
  const SettingResult<std::uint32_t> with_tail = settings.Unsigned(DDMID::PaperMarginsInUse);
  if (!with_tail) return 1;
  std::uint16_t form = 0, paper = 0;
  std::uint16_t margins[4] = {};
  std::size_t tail = 0;
  if (*with_tail != 0) {
    if (!JobPaper(model, printer, settings, form, paper)) return 1;
    const std::uint32_t user_store = settings.Unsigned(DDMID::MarginsInUserStore).value_or(0);
    if (GetJobPaperMargins(model, printer, paper, user_store, margins) != 0) return 1;
    tail = escape::kPageSetupBytes;
  }
  GlobalPtr<std::uint8_t> copy = GlobalAllocZeroed<std::uint8_t>(vorl::kDriverDevmodeSize + tail);
  if (!copy) return -1;
  std::memcpy(copy.get(), devmode, vorl::kDriverDevmodeSize);
  if (tail != 0) {
    auto* dm = reinterpret_cast<DEVMODEW*>(copy.get());
    dm->dmDriverExtra = static_cast<WORD>(dm->dmDriverExtra + tail);
    // The tail carries the form index, not the model's paper id.
    const PageSetupBytes setup = MakePageSetup(form, margins);
    std::memcpy(copy.get() + vorl::kDriverDevmodeSize, setup.data(), setup.size());
  }
  *out = reinterpret_cast<DEVMODEW*>(copy.release());
  return 1;
}

int CreateJobDevmode(HANDLE printer, const DEVMODEW* application, DEVMODEW** out) {
  if (!out) return -1;
  // A whole settings block, though only its DEVMODE is handed on: the merge
  // works on settings blocks.
  // Each step is checked as it is taken, so that a failure's cause is not
  // replaced by what the next step sets.
  GlobalPtr<std::uint8_t> block = GlobalAllocZeroed<std::uint8_t>(vorl::kSettingsBlockSize);
  if (!block) return -1;
  GlobalPtr<std::uint8_t> record = GlobalAllocZeroed<std::uint8_t>(vorl::kPrinterDataRecordSize);
  if (!record) return -1;
  UniqueModelContext model(OpenModelDatabase(printer));
  if (!model) return -1;

  std::int32_t size = static_cast<std::int32_t>(vorl::kDriverDevmodeSize);
  std::int32_t converted = 0;
  GlobalPtr<PRINTER_INFO_2W> info(
      RefreshPrinterDevMode(printer, model.get(), reinterpret_cast<DEVMODEW*>(block.get()), &size, &converted));
  // Without the printer's DEVMODE in the block there is nothing to hand on.
  if (!info || !converted) return -1;
  if (!UpgradePrinterData(printer, record.get(), model.get())) return -1;
  if (application &&
      !MergeDevmodeSettings(model.get(), block.get(), application, DevmodeBytes(application), record.get(), printer, 2))
    return -1;
  // A copy that cannot be made would leave GDI the application's DEVMODE,
  // unmerged.
  return BuildJobDevmode(model.get(), printer, block.get(), out) == 1 ? 1 : -1;
}

int SendPageSetup(HANDLE printer, HDC dc) {
  if (!dc) return -1;
  alignas(8) std::uint8_t block[vorl::kSettingsBlockSize] = {};
  if (!ReadEscape(dc, PrivateEscapeCode::ReadSettings, block)) return -1;
  const SettingsView settings = SettingsView::OfBlock(block, nullptr);
  const std::uint32_t user_store = settings.Unsigned(DDMID::MarginsInUserStore).value_or(0);
  // The job's model database, open from STARTDOC to ENDDOC; a page outside
  // that span opens its own.
  JobRecord* job = FindJobRecord(printer);
  ModelContext* model = job ? job->model.get() : nullptr;
  JobRecord::KeptPageSetup* kept = model ? &job->page_setup : nullptr;
  const SettingResult<std::uint32_t> index = settings.Unsigned(DDMID::PaperSize);
  if (kept && kept->valid && index && *index == kept->form && user_store == kept->user_store)
    return SendEscape(dc, PrivateEscapeCode::PageSetup, kept->bytes) ? 1 : -1;
  UniqueModelContext own;
  if (!model) {
    own.reset(OpenModelDatabase(printer));
    model = own.get();
  }
  std::uint16_t paper = escape::kPageSetupDefaultPaper;
  std::uint16_t margins[4] = {};
  for (std::uint16_t& m : margins) m = escape::kPageSetupDefaultMargin;
  std::uint16_t form = 0, model_paper = 0;
  bool found = false;
  if (model && JobPaper(model, printer, settings, form, model_paper)) {
    std::uint16_t read[4] = {};
    if (GetJobPaperMargins(model, printer, model_paper, user_store, read) == 0) {
      paper = model_paper;
      std::memcpy(margins, read, sizeof margins);
      found = true;
    }
  }
  const PageSetupBytes setup = MakePageSetup(paper, margins);
  // Only what was found is kept: a lookup that failed is tried again.
  if (kept && found) *kept = {true, form, user_store, setup};
  return SendEscape(dc, PrivateEscapeCode::PageSetup, setup) ? 1 : -1;
}

}  // namespace vorlui
