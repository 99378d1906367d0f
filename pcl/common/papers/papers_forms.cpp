// The spooler's forms, and a DEVMODE's paper matched to a form and to the
// model's papers.
#include "pclcommon/papers/papers_forms.h"

#include <vector>

#include "base/global_text.h"
#include "drivershared/handles.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/papers/paper_slots.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"
#include "vplat/bytes.h"

using vorl::DDMID;

namespace {

// Reads the spooler's form list and settles which form, if any, stands for the paper a DEVMODE
// asks for. MatchPaperForm works by size when one is given, otherwise by form number and then by
// name. A form found by number or name passes through Resolve, which checks it against the model's
// papers and may swap it for the form named like a model paper of the same size. Names are global
// memory with one owner, held in OwnedEntry until HandOut. The list readers answer the kForm
// codes, while matching answers 1 for found, 0 for none and -1 for a failure.
constexpr int kFormOk = 1;
constexpr int kFormNotFound = 2;
constexpr int kFormEnumFailed = 3;
// Besides null arguments and form number 0, this also answers a failed allocation, so it does not
// prove that the call itself was wrong.
constexpr int kFormBadArgument = 10;

// A form search and a form resolution call each other once; no chain needs
// more than this depth.
constexpr int kMaxResolveDepth = 4;

// The printer's forms, owned.
struct FormList {
  // The pName of each form points into this same buffer, so an entry made by FormEntry is valid
  // only while its FormList lives.
  GlobalPtr<FORM_INFO_1W> buffer;
  DWORD count = 0;

  // Form numbers start at 1: number 1 is element 0, while 0 or a number past count gives null.
  const FORM_INFO_1W* At(DWORD index1) const {
    return index1 >= 1 && index1 <= count ? buffer.get() + (index1 - 1) : nullptr;
  }
};

int ReadForms(HANDLE printer, FormList& out) {
  FORM_INFO_1W* forms = nullptr;
  DWORD needed = 0, count = 0;
  const int r = EnumFormsAlloc(printer, &forms, &needed, &count);
  if (r != kFormOk) return r;
  out.buffer.reset(forms);
  out.count = count;
  return kFormOk;
}

PaperFormEntry FormEntry(DWORD index1, const FORM_INFO_1W& form) {
  PaperFormEntry e;
  e.index = static_cast<std::uint16_t>(index1);
  // The spooler gives thousandths of a millimetre and the entries hold tenths: a width of 210000
  // becomes 2100.
  e.width = MicrometresToTenthsMm(form.Size.cx);
  e.height = MicrometresToTenthsMm(form.Size.cy);
  e.name = form.pName;  // borrowed from the list
  return e;
}

// Owns an entry's name until it is handed out.
class OwnedEntry {
 public:
  OwnedEntry() = default;
  // A copy would share the name, and both destructors would free it.
  OwnedEntry(const OwnedEntry&) = delete;
  OwnedEntry& operator=(const OwnedEntry&) = delete;
  ~OwnedEntry() { FreePaperFormEntryName(&entry_); }

  // Resolve may free and replace the name through this reference, so whatever name the entry holds
  // must be owned global memory.
  PaperFormEntry& get() { return entry_; }
  // Sets the entry with a new copy of `name` (none for a null name); false
  // when memory is short.
  bool Set(std::uint16_t index, std::uint16_t width, std::uint16_t height, const WCHAR* name) {
    // The old name is freed before the new one is copied, so `name` must not point at this entry's
    // own text.
    FreePaperFormEntryName(&entry_);
    entry_ = PaperFormEntry{index, width, height, nullptr};
    if (!name) return true;
    entry_.name = NewGlobalText(name);
    return entry_.name != nullptr;
  }
  // Takes over an entry whose name is already owned.
  void Adopt(PaperFormEntry& from) {
    FreePaperFormEntryName(&entry_);
    entry_ = from;
    from.name = nullptr;
  }
  // The caller owns the name from here on; clearing ours keeps the destructor from freeing it. A
  // name already in `out` is overwritten, not freed.
  void HandOut(PaperFormEntry* out) {
    *out = entry_;
    entry_.name = nullptr;
  }

 private:
  PaperFormEntry entry_;
};

// A lookup that fails for another reason, short memory included, also counts as not having the
// paper.
bool ModelHasPaperNamed(ModelContext* context, const WCHAR* name) {
  if (!name) return false;
  // The name field is not const, but FindModelPaper takes the entry as const and only compares the
  // name.
  PaperFormEntry in{0, 0, 0, const_cast<WCHAR*>(name)};
  PaperFormEntry found;
  std::uint16_t error = 0;
  if (!FindModelPaper(context, DDMID::PaperSize, kMatchPaperName, &in, &found, &error)) return false;
  FreePaperFormEntryName(&found);
  return true;
}

int Resolve(ModelContext* context, void* devmode, void* record, HANDLE printer, PaperFormEntry* entry, int depth);

// Forms that cannot be read, or memory too short, answer -1 (below, as in
// the public answers): a failure, where 0 says that no form matches.
int FindSystemForm(ModelContext* context, void* devmode, void* record, HANDLE printer, std::uint16_t kind,
                   const PaperFormEntry* in, PaperFormEntry* out, int depth) {
  if (!in || !out || depth > kMaxResolveDepth) return 0;
  if (kind != kFormSearchByName && kind != kFormSearchByNumber) return 0;
  if (kind == kFormSearchByName && !in->name) return 0;
  FormList forms;
  if (ReadForms(printer, forms) != kFormOk) return -1;
  DWORD found = 0;
  for (DWORD i = 1; i <= forms.count && found == 0; ++i) {
    const FORM_INFO_1W& f = *forms.At(i);
    // Numbers count from 1, so a search for number 0 finds nothing. The first form that matches
    // ends the loop.
    if (kind == kFormSearchByNumber ? i == in->index : (f.pName && TextView(f.pName) == TextView(in->name)))
      found = i;
  }
  if (found == 0) return 0;

  // This entry borrows its name from `forms`; `resolved` needs its own copy because the answer
  // outlives the list.
  const PaperFormEntry form = FormEntry(found, *forms.At(found));
  OwnedEntry resolved;
  if (!resolved.Set(form.index, form.width, form.height, form.name)) return -1;
  // Only this call raises the depth. If Resolve searches again by a model paper's name, the form
  // found carries that name, so the inner Resolve accepts it and the chain ends.
  const int stands = Resolve(context, devmode, record, printer, &resolved.get(), depth + 1);
  if (stands < 0) return -1;
  // No model paper stands for the form, so its number and name are dropped and only its size is
  // kept: a 1000 x 2000 form becomes {256, 1000, 2000, null}.
  if (!stands && !resolved.Set(kPaperUserDefined, form.width, form.height, nullptr)) return -1;
  resolved.HandOut(out);
  return 1;
}

// Tries three tests in order: a built-in form, a model paper of the same name, then a model paper
// of the same size. The first two leave the entry as it is; the third replaces it. On 0 or -1 the
// entry is unchanged.
int Resolve(ModelContext* context, void* devmode, void* record, HANDLE printer, PaperFormEntry* entry, int depth) {
  if (!entry || depth > kMaxResolveDepth) return 0;
  // Number 0 means that no form is known, which leaves only the name and size tests.
  if (entry->index != 0) {
    FormList forms;
    if (ReadForms(printer, forms) != kFormOk) return -1;
    const FORM_INFO_1W* f = forms.At(entry->index);
    if (f && (f->Flags & FORM_BUILTIN)) return 1;
  }
  if (ModelHasPaperNamed(context, entry->name)) return 1;

  PaperFormEntry paper;
  std::uint16_t error = 0;
  if (!FindModelPaper(context, DDMID::PaperSize, kMatchPaperSize, entry, &paper, &error)) return 0;
  // The model's paper of this size: the form of its name stands for it.
  PaperFormEntry by_name{entry->index, entry->width, entry->height, paper.name};
  PaperFormEntry form;
  // The search borrows paper.name through by_name, so the paper's name may be freed only after it
  // returns.
  const int found = FindSystemForm(context, devmode, record, printer, kFormSearchByName, &by_name, &form, depth);
  FreePaperFormEntryName(&paper);
  if (found <= 0) return found;
  // The entry's old name is freed here and the form's name takes its place, so a caller must pass
  // a name from global memory or null.
  FreePaperFormEntryName(entry);
  *entry = form;
  return 1;
}

// Matching by size: {256, requested size, no name} when no form fits.
int MatchFormBySize(ModelContext* context, void* devmode, void* record, HANDLE printer, const PaperFormEntry& in,
                    bool index_asked, bool name_asked, OwnedEntry& result) {
  // Size decides which forms are candidates; the number and name asked for only choose among them.
  // An accepted form must also share its name with a model paper. The answer is 1 or -1, never 0,
  // because a size that no form fits is still returned as user-defined.
  FormList forms;
  if (ReadForms(printer, forms) != kFormOk) return -1;
  std::vector<DWORD> fitting;
  for (DWORD i = 1; i <= forms.count; ++i) {
    const PaperFormEntry e = FormEntry(i, *forms.At(i));
    if (PaperSizesMatch(e.width, e.height, in.width, in.height)) fitting.push_back(i);
  }

  DWORD accepted = 0;
  if (index_asked) {
    for (DWORD i : fitting)
      if (i == in.index && ModelHasPaperNamed(context, forms.At(i)->pName)) accepted = i;
  }
  // A name that begins with a custom slot's name is the user's own label, so it is not compared
  // with form names.
  if (accepted == 0 && name_asked && in.name && !IsCustomPaperSlotName(devmode, record, in.name)) {
    for (DWORD i : fitting) {
      const WCHAR* name = forms.At(i)->pName;
      if (name && TextView(name) == TextView(in.name) && ModelHasPaperNamed(context, name)) {
        accepted = i;
        break;
      }
    }
  }
  // Neither the number nor the name settled it: the first fitting form whose name the model knows
  // wins, in spooler order.
  if (accepted == 0) {
    for (DWORD i : fitting) {
      if (ModelHasPaperNamed(context, forms.At(i)->pName)) {
        accepted = i;
        break;
      }
    }
  }
  if (accepted == 0) return result.Set(kPaperUserDefined, in.width, in.height, nullptr) ? 1 : -1;
  const PaperFormEntry e = FormEntry(accepted, *forms.At(accepted));
  return result.Set(e.index, e.width, e.height, e.name) ? 1 : -1;
}

// The index or the name method: the form found, resolved, or {256, its size}.
int MatchFormBy(std::uint16_t kind, ModelContext* context, void* devmode, void* record, HANDLE printer,
                const PaperFormEntry& in, OwnedEntry& result) {
  PaperFormEntry out;
  // `result` still holds the copy of the request when nothing is found; only a hit replaces it.
  const int found = FindSystemForm(context, devmode, record, printer, kind, &in, &out, 0);
  if (found <= 0) return found;
  result.Adopt(out);
  return 1;
}

}  // namespace

// ---------------------------------------------------------------- spooler forms

int EnumFormsAlloc(HANDLE printer, FORM_INFO_1W** forms, DWORD* needed, DWORD* count) {
  // The outputs are cleared first and filled only on success, when the caller takes over the
  // global buffer.
  if (!forms || !needed || !count) return kFormBadArgument;
  *forms = nullptr;
  *needed = 0;
  *count = 0;
  DWORD bytes = 0, n = 0;
  // The first call must ask for a buffer; a list that needs none is no list.
  if (EnumFormsW(printer, 1, nullptr, 0, &bytes, &n) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0)
    return kFormEnumFailed;
  GlobalPtr<FORM_INFO_1W> buffer = GlobalAllocZeroed<FORM_INFO_1W>(bytes);
  if (!buffer) return kFormBadArgument;
  // The list can grow between the two calls; the buffer is then too small and the read fails
  // without a retry.
  if (!EnumFormsW(printer, 1, reinterpret_cast<LPBYTE>(buffer.get()), bytes, &bytes, &n)) return kFormEnumFailed;
  *forms = buffer.release();
  *needed = bytes;
  *count = n;
  return kFormOk;
}

// A list that cannot be read answers 0, the same as a form that is not built in.
int IsBuiltinForm(HANDLE printer, DWORD index) {
  if (index == 0) return 0;
  FormList forms;
  if (ReadForms(printer, forms) != kFormOk) return 0;
  const FORM_INFO_1W* f = forms.At(index);
  return f && (f->Flags & FORM_BUILTIN) ? 1 : 0;
}

// On kFormOk the caller owns the name and must free it as global memory; on any other code it is
// null.
int ReadFormName(HANDLE printer, DWORD index, WCHAR** name) {
  if (!name) return kFormBadArgument;
  *name = nullptr;
  if (index == 0) return kFormBadArgument;
  FormList forms;
  const int r = ReadForms(printer, forms);
  if (r != kFormOk) return r;
  if (forms.count == 0) return kFormEnumFailed;
  const FORM_INFO_1W* f = forms.At(index);
  if (!f) return kFormNotFound;
  *name = NewGlobalText(TextView(f->pName));
  return *name ? kFormOk : kFormBadArgument;
}

WCHAR* GetFormNameByIndex(HANDLE printer, DWORD index) {
  WCHAR* name = nullptr;
  return ReadFormName(printer, index, &name) == kFormOk ? name : nullptr;
}

namespace {

// The first 16 bits of an option's value.
bool OptionValue16(const ModelOptionValueCopy& option, std::uint16_t& out) {
  const void* value = option.value_data();
  if (!value || option.value_type == model_type::kText || option.value.empty()) return false;
  // A value stored in a single byte is widened, so a byte 9 compares equal to a paper id of 9.
  out = option.value.size() >= 2 ? vbytes::load_u16(option.value.data()) : option.value[0];
  return true;
}

// Calls `visit` with the index and first 16 value bits of each paper option
// (PaperSize) from index 1 until it answers true or the options run out.
template <typename Visit>
bool VisitPaperValues(ModelContext* model, Visit&& visit) {
  for (std::uint16_t i = 1;; ++i) {
    std::unique_ptr<ModelOptionValueCopy> option;
    std::uint16_t error = 0;
    // Any failed read ends the walk, so an error looks the same as the end of the list.
    if (!GetFeatureOption(model, DDMID::PaperSize, i, option, &error)) return false;
    std::uint16_t value = 0;
    if (OptionValue16(*option, value) && visit(*option, value)) return true;
  }
}

}  // namespace

BOOL IsModelPaperId(HANDLE printer, std::uint16_t value) {
  // A model that cannot be opened gives a null context, which the overload below answers with
  // FALSE.
  const UniqueModelContext model(OpenModelDatabase(printer));
  return IsModelPaperId(model.get(), value);
}

BOOL IsModelPaperId(ModelContext* model, std::uint16_t value) {
  if (!model) return FALSE;
  return VisitPaperValues(model, [&](const ModelOptionValueCopy&, std::uint16_t v) { return v == value; }) ? TRUE
                                                                                                             : FALSE;
}

int FormIndexToPaperId(HANDLE printer, DWORD index, std::uint16_t* paper_id) {
  if (!paper_id) return kFormBadArgument;
  const UniqueModelContext model(OpenModelDatabase(printer));
  if (!model) return kFormBadArgument;
  return FormIndexToPaperId(model.get(), printer, index, paper_id);
}

// A built-in form whose number is also a model paper value is its own id. Any other form is
// matched by name against the papers behind the model's options, and that option's value is the
// id. `paper_id` is written only on kFormOk.
int FormIndexToPaperId(ModelContext* model, HANDLE printer, DWORD index, std::uint16_t* paper_id) {
  if (!paper_id || !model) return kFormBadArgument;
  // The range test has to precede the cast: 65545 would otherwise narrow to 9 and could pass as
  // paper 9.
  if (IsBuiltinForm(printer, index) && index <= 0xFFFF && IsModelPaperId(model, static_cast<std::uint16_t>(index))) {
    *paper_id = static_cast<std::uint16_t>(index);
    return kFormOk;
  }
  GlobalPtr<WCHAR> name(GetFormNameByIndex(printer, index));
  if (!name) return kFormBadArgument;
  // Options by index, each followed to its paper record's display name.
  for (std::uint16_t i = 1;; ++i) {
    ModelRecordKind kind;
    ModelRecordPtr option;
    if (GetModelRecordByIndex(false, model->model, model->base, DDMID::PaperSize, i, kind, option) != kPclOk)
      return kFormNotFound;
    ModelRecordPtr paper;
    // FollowRecordLink updates `kind` to that of the linked record; options that lead to something
    // other than a paper are passed over.
    if (FollowRecordLink(false, model->model, model->base, option.get(), kind, paper) != kPclOk ||
        kind != ModelRecordKind::kPaper)
      continue;
    const WCHAR* paper_name = GetRecordName(paper.get());
    const auto& o = static_cast<const ModelOptionRecord&>(*option);
    if (!paper_name || TextView(paper_name) != TextView(name.get()) || !o.value.has_value()) continue;
    *paper_id = o.value.length >= 2 ? vbytes::load_u16(static_cast<const std::uint8_t*>(o.value.value))
                                    : *static_cast<const std::uint8_t*>(o.value.value);
    return kFormOk;
  }
}

// ---------------------------------------------------------------- matching

int IsCustomPaperSlotName(void* devmode, void* record, const WCHAR* text) {
  if (!text) return 0;
  const std::u16string_view t(text);
  const SettingsView settings = SettingsView::OfBlock(devmode, record);
  for (std::uint16_t slot = 0; slot < kCustomPaperSlots; ++slot) {
    const SettingResult<std::u16string_view> name = settings.Text(vorl::custom_paper_name(slot));
    // A slot that cannot be read ends the search with 0, without looking at the later slots.
    if (!name) return 0;
    // A prefix is enough: the text "Custom 1 wide" matches a slot named "Custom 1", while the
    // shorter "Custom" does not.
    if (t.substr(0, name->size()) == *name) return 1;
  }
  return 0;
}

// The entry's name may be freed and replaced here, so it must be owned global memory or null, not
// a borrowed string.
int ResolvePaperForm(ModelContext* context, void* devmode, void* record, HANDLE printer, PaperFormEntry* entry) {
  return Resolve(context, devmode, record, printer, entry, 0);
}

int FindSystemFormPaper(ModelContext* context, void* devmode, void* record, HANDLE printer, std::uint16_t kind,
                        const PaperFormEntry* in, PaperFormEntry* out) {
  return FindSystemForm(context, devmode, record, printer, kind, in, out, 0);
}

int MatchPaperForm(ModelContext* context, void* devmode, void* record, HANDLE printer, const PaperFormEntry* in,
                   PaperFormEntry* out, DWORD flags) {
  // `out` is cleared before `in` is read, so the two must be different entries. A name left in
  // `out` is not freed.
  if (!in || !out) return 0;
  *out = PaperFormEntry{};
  if (in->index == kPaperUserDefined && in->width != 0 && in->height != 0)
    flags = DM_PAPERLENGTH | DM_PAPERWIDTH;  // a user-defined size is matched by size only
  if ((flags & (DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME)) == 0) return 0;

  OwnedEntry result;
  if (!result.Set(in->index, in->width, in->height, in->name)) return -1;
  const bool index_asked = (flags & DM_PAPERSIZE) != 0;
  const bool name_asked = (flags & DM_FORMNAME) != 0;
  // With a zero width or height the size bits are ignored and the request falls back to number and
  // name.
  const bool size_asked = (flags & (DM_PAPERLENGTH | DM_PAPERWIDTH)) != 0 && in->width != 0 && in->height != 0;

  int found = 0;
  if (size_asked) {
    found = MatchFormBySize(context, devmode, record, printer, *in, index_asked, name_asked, result);
  } else {
    if (index_asked) found = MatchFormBy(kFormSearchByNumber, context, devmode, record, printer, *in, result);
    // The name is tried only when the number found nothing; a failure of -1 is passed on instead.
    if (found == 0 && name_asked && in->name)
      found = MatchFormBy(kFormSearchByName, context, devmode, record, printer, *in, result);
  }
  if (found <= 0) return found;
  result.HandOut(out);
  return 1;
}
