// Fuzz entry point of the settings stores' readers of stored bytes: a
// settings snapshot as a file holds it, a stamp record, a font substitution
// pair list and a UserSettingInfo record of any layout. The first byte picks
// the reader; the rest is its input. A broken size rule stops the run.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pclcommon/stamps/stamp_record.h"
#include "pclcommon/stores/font_sub_table.h"
#include "pclcommon/stores/settings_snapshot.h"
#include "pclshared/user_setting_record.h"
#include "vplat/machine.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void EnsureMachine() {
  if (vplat::machine_is_open()) return;
  std::string dir = (std::filesystem::temp_directory_path() / "pcl-store-fuzz-XXXXXX").string();
  Check(::mkdtemp(dir.data()) != nullptr);
  Check(vplat::open_machine(dir));
}

// One reader is passed through the device block, the TMB info and the optional fax block in that
// order, each parse starting where the last one stopped. A refused part ends the check, because
// the position of the next one is then unknown.
void FuzzSnapshotFile(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> device(kSnapshotDeviceBlockBytes, 0);
  vbytes::ByteReader in(data, size);
  if (!ParseSnapshotDeviceBlock(in, nullptr, device.data())) return;
  Check(device[0] == 0x10 && device[1] == 0x50);
  GlobalPtr<std::uint8_t> tmb;
  // Starting at -1 exposes a parse that succeeds without setting the size.
  std::int32_t tmb_size = -1;
  if (!ParseSnapshotTmbInfo(in, tmb, tmb_size)) return;
  Check(tmb_size >= 0 && (tmb_size == 0) == !tmb);
  if (in.at_end()) return;
  // Taken before the fax parse, which consumes these bytes; the size rule below needs the length
  // from before.
  const std::size_t left = in.remaining();
  GlobalPtr<std::uint8_t> fax;
  if (ParseSnapshotFaxBlock(in, fax)) {
    Check(fax && in.at_end());
    const std::uint16_t count = vbytes::load_u16(fax.get() + kFaxListCountOffset);
    // The block must fill the rest of the input exactly: a count of 3 means the header plus three
    // entries, with no bytes left over.
    Check(left == kFaxListHeaderBytes + kFaxListEntryBytes * count);
  }
}

// Decoding has no failure result, so input of any length, even none, must yield terminated texts.
void FuzzStampRecord(const std::uint8_t* data, std::size_t size) {
  const StampRecord record = DecodeStampRecord(std::span<const std::uint8_t>(data, size));
  Check(record.name[kStampNameChars] == 0 && record.text[kStampTextChars] == 0 &&
        record.font.lfFaceName[LF_FACESIZE - 1] == 0);
  std::uint8_t bytes[kStampRecordBytes];
  EncodeStampRecord(record, bytes);
  // Only the colour is compared after the round trip through the encoded form.
  Check(DecodeStampRecord(bytes).colour == record.colour);
}

void FuzzPairList(const std::uint8_t* data, std::size_t size) {
  std::vector<WCHAR> list(size / 2);
  // Units are assembled low byte first, and an odd last byte is dropped: 5 bytes give 2 units, and
  // 0x41 0x00 gives 0x0041.
  for (std::size_t i = 0; i < list.size(); ++i) list[i] = static_cast<WCHAR>(data[2 * i] | (data[2 * i + 1] << 8));
  const std::size_t units = PairListUnits(list.data(), list.size());
  Check(units <= list.size());
  // Zero means the list was refused. The calls below take no length, so they may only see a list
  // whose end was found within its bounds.
  if (units == 0) return;
  (void)FindPairKey(list.data(), u"Arial");
  GlobalPtr<WCHAR> edited(ReplacePairValue(list.data(), u"Arial", u"Univers"));
  // The edited list may be longer than the input. The key and value have 12 characters together,
  // so 32 extra units leave room for them and their terminators.
  Check(edited && PairListUnits(edited.get(), units + 32) != 0);
}

void FuzzUserSettingInfo(const std::uint8_t* data, std::size_t size) {
  std::uint8_t record[kUserSettingInfoBytes] = {};
  if (!UpgradeUserSettingInfo(std::span<const std::uint8_t>(data, size), record)) return;
  Check(size >= 2);
  // A record whose first byte is 3 must come through unchanged. The length is tested first so that
  // memcmp cannot read past the input.
  if (data[0] == 3) Check(size >= kUserSettingInfoBytes && std::memcmp(record, data, kUserSettingInfoBytes) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  EnsureMachine();
  const std::uint8_t* input = data + 1;
  const std::size_t length = size - 1;
  // The remainder picks the reader, so a first byte of 7 selects the same one as 3.
  switch (data[0] % 4) {
    case 0: FuzzSnapshotFile(input, length); break;
    case 1: FuzzStampRecord(input, length); break;
    case 2: FuzzPairList(input, length); break;
    case 3: FuzzUserSettingInfo(input, length); break;
  }
  return 0;
}
