// The document-properties model of tamsui, one per document sheet: every
// setting the plug-in shows, whatever keeps its value, as an option tree of
// compstui items (OPTITEM, OPTTYPE, OPTPARAM) that the plug-in's tree sheet
// shows and its pages bind to, with the values read and written by keyword.
//
// A keyword's first character says where its value lives: none, a PPD
// feature of the host; '%', a synthetic feature of the host (both through
// the host's helper, which the sheet's proxy maps from "KV"); '#', a field
// of the public DEVMODE; '$', the plug-ins' private DEVMODE part, except
// four that live in printer data; '!', an item of the pages only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "features/keyword_ref.h"
#include "pscommon/devmode/config_overrides.h"
#include "pscommon/devmode/devmode_values.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "pscommon/rules/rules.h"
#include "pscommon/text/string_list.h"
#include "vplat/pshost/oem_ui.h"

namespace pscommon::sheet {
struct OptionRow;
}  // namespace pscommon::sheet

namespace tamsui {

namespace rules = pscommon::rules;

using pscommon::sheet::OptionRow;

// An item's keyword and the option keywords of a list item, in option order.
struct KeywordInfo {
  const char* keyword = nullptr;
  pscommon::StringList options;
};

// True for a keyword of the host's PPD: not empty, and beginning with none
// of '!', '#', '$', '%'.
bool IsPrinterFeatureKeyword(const char* keyword);

// The kinds SetOptionMark takes and GetOptionMark answers.
namespace option_mark {
inline constexpr int kDisabled = 1;
inline constexpr int kHidden = 2;
inline constexpr int kConstrained = 4;
}  // namespace option_mark

// SetItemExtState's operations on an item's extension.
namespace ext_state {
inline constexpr int kEnable = 0;
inline constexpr int kDisable = 1;
inline constexpr int kCheck = 2;
inline constexpr int kUncheck = 3;
inline constexpr int kMarkChanged = 4;
}  // namespace ext_state

class FeatureModel {
 public:
  // The model over the host's helper (the sheet's proxy), its object and
  // the printer: its feature list and item count. Made on the module's
  // heap; null when it cannot be.
  static FeatureModel* Create(IPrintCoreUI2* core, POEMUIOBJ obj, HANDLE printer);
  static void Destroy(FeatureModel* model);
  virtual ~FeatureModel();
  FeatureModel(const FeatureModel&) = delete;
  FeatureModel& operator=(const FeatureModel&) = delete;

  // Builds the items for the sheet's DEVMODE (the public part and the
  // plug-ins' part); the array lives as long as the model.
  // `tree_callback` is what the push buttons and extended push buttons
  // call back.
  POPTITEM BuildOptItems(PDEVMODEW public_devmode, PVOID private_part, FARPROC tree_callback);
  WORD GetItemCount() const { return item_count_; }
  const pscommon::StringList& Features() const { return features_; }

  // The first item of `keyword` (null: the first item); null when none.
  POPTITEM FindItem(const char* keyword);
  POPTITEM FindItemByKeyword(const char* keyword);
  const KeywordInfo* FindKeywordInfo(const char* keyword) const;
  // The saved copy's record of the first item of `keyword`.
  POPTITEM FindSavedItem(const char* keyword);

  bool IsColorDevice();
  // The PPD's nickname; null when it cannot be had.
  const WCHAR* GetNickName();

  // Values (the item's selection).
  [[nodiscard]] bool GetSelectedOption(const char* keyword, char* buffer, std::size_t size);
  [[nodiscard]] bool GetSelectedIndex(const char* keyword, LONG* number);
  [[nodiscard]] bool GetSelectedText(const char* keyword, const WCHAR** text);
  // The text as the snapshot holds it (what Cancel puts back).
  [[nodiscard]] bool GetSavedText(const char* keyword, WCHAR* buffer, std::size_t chars);
  // The host's current option of a '%' or PPD feature.
  [[nodiscard]] bool GetCoreOption(const char* keyword, char* buffer, std::size_t size, std::size_t* needed);
  LONG GetCoreSelection(const char* keyword);
  LONG GetPluginSelection(const char* keyword);
  bool IsHardDiskInstalled();
  // The driver's configuration file fixes the keyword.
  bool HasConfigOverride(const char* keyword) const;
  bool IsMetafileSpooling();
  bool IsMixSizedStapleDocument();
  bool IsMixSizedPunchDocument();
  // The text of a '$' text keyword, from the private part or printer data.
  [[nodiscard]] bool GetTextValue(const char* keyword, WCHAR* buffer, std::size_t chars);
  pscommon::PrinterDataSource DataSource() const;

  // Stores an option and makes it the item's selection.
  [[nodiscard]] bool ApplyOption(const char* keyword, const char* option);
  [[nodiscard]] bool SetNumericSelection(const char* keyword, LONG number);
  [[nodiscard]] bool SetTextSelection(const char* keyword, const WCHAR* text);
  // A user's choice of an option: refused (its conflict shown) while the
  // option is constrained, else applied with the values that change with
  // it, and every state computed again.
  [[nodiscard]] bool SelectOption(const char* keyword, const char* option);
  // A number stored, then the values that change with it.
  [[nodiscard]] bool SetNumber(const char* keyword, LONG number);
  // A text stored, and every state computed again.
  [[nodiscard]] bool SetText(const char* keyword, const WCHAR* text);
  // The window the model's messages are owned by: the page that is active
  // or the dialog that is open.
  void SetOwner(HWND owner);

  // Constraints and states.
  // The keyword is in the feature list and not fixed by the ".cfg" file.
  bool IsFeatureAvailable(const char* keyword);
  // The option carries the constraint mark of the last computing of states.
  bool IsOptionConstrained(const char* keyword, const char* option);
  // The constrained options of a keyword, the plug-in's and the host's.
  HRESULT EnumConstrainedOptionsAll(const char* keyword, std::vector<std::string>* out);
  // Why an option is constrained: the deciding keyword and its option, and
  // the message to show (1: the generic conflict message, else a string id).
  HRESULT WhyConstrainedAll(const char* keyword, const char* option, WORD* message, std::vector<std::string>* reasons);
  // Shows why the option is constrained; false when nothing constrains it.
  bool ShowConflict(const char* keyword, const char* option);
  // The keywords back to their defaults, with the values that depend on
  // them and what they leave constrained; silent. `depth`: 0 from a caller.
  [[nodiscard]] bool RestoreDefaults(const std::vector<std::string>& keywords, int depth = 0);
  // The options never offered for a keyword.
  HRESULT EnumHideOptionsAll(const char* keyword, std::vector<std::string>* out);
  // 0 normal, 1 shown disabled, 2 hidden.
  int ItemDisplayState(const char* keyword);
  void RefreshAllStates();
  bool StatesEvaluated() const;
  // The item's keyword_state bits; 0x10000002 (fixed and hidden) when the
  // keyword has no item, 0 when its item has no record.
  DWORD GetKeywordStateBits(const char* keyword);
  // Sets (`on`) or clears `bits`; false when the keyword has no item.
  bool SetKeywordStateBits(const char* keyword, DWORD bits, bool on);
  // An option's marks by kind (option_mark): hidden, disabled,
  // constrained, or any other kind for all three. False, or 0, when the
  // keyword has no list item or the option is not in its list.
  bool SetOptionMark(const char* keyword, const char* option, int kind, bool on);
  // option_mark::kHidden, else kDisabled, else kConstrained, else 0.
  int GetOptionMark(const char* keyword, const char* option);
  // Changes the state of the item's extension (ext_state); false when the
  // item has none, or the operation is not one its kind takes.
  bool SetItemExtState(const char* keyword, int operation);

  // Defaults.
  [[nodiscard]] bool GetDefaultOption(const char* keyword, char* buffer, std::size_t* size);
  [[nodiscard]] bool GetDefaultNumber(const char* keyword, LONG* number);
  [[nodiscard]] bool GetDefaultText(const char* keyword, WCHAR* buffer, std::size_t chars);

  // Whole-model operations.
  // Once per model: the values' source by the sheet's origin, the text
  // items' values and the mends loading makes. `newer_system`: the host
  // marks the shell's sheets in `sheet_flags`.
  void Initialize(HWND owner, DWORD sheet_flags, bool newer_system);
  void SaveSnapshot();
  void RestoreSnapshot();
  void CommitAll();
  void FixupAfterLoad();
  // Writes the items kept in printer data; false, the error the last error,
  // when a write (or the read of how the PIN is kept) failed.
  [[nodiscard]] bool SavePrinterDataItems();
  // The error of the first read of the printer's data that failed in the
  // model's life, whose answer the model took for the printer's (a
  // capability, a stored text, the storage device); 0 while none did. What
  // the model shows then may not be the printer's settings.
  DWORD ReadError() const;

 private:
  FeatureModel(IPrintCoreUI2* core, POEMUIOBJ obj, HANDLE printer);
  struct Impl;

  rules::Values RuleValues();
  std::vector<std::string> PluginConstrainedOptions(const char* keyword);
  void PluginWhyConstrained(const char* keyword, const char* option, WORD* message, std::vector<std::string>* reasons);
  bool FilterMixPageSizes(std::vector<std::string>* sizes);
  bool IsJobAccountingInUse();
  bool GetDisplayNames(const char* keyword, const char* option, std::u16string* feature_name,
                       std::u16string* option_name);
  [[nodiscard]] bool ApplyDependencyRules(const char* keyword, const char* option, const LONG* number);
  void ShowChangeNotices(const std::vector<const rules::Action*>& actions, const std::vector<bool>& applied);
  void ApplyItemDisplayState(OPTITEM& item);
  void MarkOptionStates(OPTITEM& item, const KeywordInfo& info);
  OPTPARAM* FindOptionParam(const char* keyword, const char* option);
  void ApplyConfigDisplayStates();

  pscommon::PrinterDataSource ChooseDataSource(HWND owner, DWORD sheet_flags, bool newer_system);

  // Construction.
  void BuildFeatureList();
  bool IsItemAvailable(const char* keyword, bool colour);
  void CountItems();
  int CountGroupMembers(std::size_t row, std::size_t* span) const;
  void FillOptItem(const OptionRow& row, std::size_t index);
  void BuildListOptions(const OptionRow& row, std::size_t index);
  void AddHostOptions(const char* feature, std::size_t index, std::vector<OPTPARAM>& params, bool icons);
  // A number of the host's own takes only the values the host offers (the
  // levels of PostScript it writes for the printer): the range's ends are
  // brought in to them.
  void NarrowToHostValues(const char* feature, OPTPARAM& range);
  WCHAR* NameText(DWORD id);
  WCHAR* HostDisplayName(const char* feature, const char* option);
  void SetInitialSelection(std::size_t index);

  // Values.
  LONG GetPublicDevmodeIndex(const char* keyword) const;
  void SetPublicDevmodeField(const char* keyword, LONG index);
  [[nodiscard]] bool StoreValue(const char* keyword, const OPTITEM& item);
  [[nodiscard]] bool StoreOption(const char* keyword, const char* option);
  [[nodiscard]] bool StorePluginOption(const char* keyword, const char* option);
  [[nodiscard]] bool SelectUIStaple(const char* option);
  [[nodiscard]] bool SelectUIPunch(const char* option);
  // The UI value of "$UIStaple" / "$UIPunch": the host's staple or punch
  // option, mapped to its mixed value while the document is mixed.
  [[nodiscard]] bool GetUIStapleValue(char* buffer, std::size_t size) { return GetUIValue("$UIStaple", buffer, size); }
  [[nodiscard]] bool GetUIPunchValue(char* buffer, std::size_t size) { return GetUIValue("$UIPunch", buffer, size); }
  [[nodiscard]] bool GetUIValue(const char* ui_keyword, char* buffer, std::size_t size);
  const char* MapMixOption(const char* ui_keyword, const char* value, bool to_device, char* buffer, std::size_t size);
  bool MixSizeCondition(int* paper_class, char (&orientation)[32]);
  bool IsNumberKeyword(const char* keyword) const;

  std::unique_ptr<Impl> impl_;
  IPrintCoreUI2* core_;
  POEMUIOBJ obj_;
  HANDLE printer_;
  pscommon::StringList features_;
  WORD item_count_ = 0;
};

// The Collate box of "#Copies" shows "Collate" and is enabled for more than
// one copy on a printer that can collate (a storage device or metafile
// spooling). A printer that cannot takes "Collate" to "False" (true then);
// one copy leaves it as it is, for more copies.
bool ApplyCopiesCollateRule(FeatureModel& model);

}  // namespace tamsui
