// Services of the stamp editor.
#include "pclcommon/stamps/stamp_editor_services.h"

#include <cstring>
#include <vector>

#include "drivershared/handles.h"

// Answers whether the process token lists the built-in Administrators group, and gathers the full
// names of TrueType faces in a linked list. The two font callbacks work as a pair: the family
// callback starts a nested enumeration on the list's device context, and the face callback appends
// to that same list. The list's ok must be nonzero beforehand, since the family callback stops on
// zero. FreeFontNameList releases the nodes and the list itself.
bool IsUserAdministrator() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
  const UniqueHandle token(raw);
  DWORD needed = 0;
  // This sizing call is meant to fail with ERROR_INSUFFICIENT_BUFFER; any other outcome leaves no
  // usable size.
  if (GetTokenInformation(raw, TokenGroups, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      needed < sizeof(TOKEN_GROUPS))
    return false;
  // The groups record with its SIDs packed behind it, aligned for the record.
  std::vector<std::uint64_t> buffer((needed + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
  // The buffer is rounded up to whole 8-byte units: 100 needed bytes give (100 + 7) / 8 = 13
  // units, or 104 bytes.
  if (!GetTokenInformation(raw, TokenGroups, buffer.data(), needed, &needed)) return false;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID raw_admins = nullptr;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &raw_admins))
    return false;
  const UniqueSid admins(raw_admins);
  const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
  const SID_AND_ATTRIBUTES* group = groups->Groups;
  for (DWORD i = 0; i < groups->GroupCount; ++i)
    if (EqualSid(group[i].Sid, admins.get())) return true;
  return false;
}

int CALLBACK EnumTrueTypeFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD font_type, LPARAM list) {
  auto* names = reinterpret_cast<FontNameList*>(list);
  if (!names || !font) return 0;
  if (font_type & TRUETYPE_FONTTYPE) EnumFontFamiliesW(names->dc, font->lfFaceName, AddTrueTypeFaceName, list);
  // A 0 from the face callback ends only the nested enumeration; ok carries an allocation failure
  // out to this one.
  return names->ok ? 1 : 0;
}

int CALLBACK AddTrueTypeFaceName(const LOGFONTW* font, const TEXTMETRICW*, DWORD font_type, LPARAM list) {
  auto* names = reinterpret_cast<FontNameList*>(list);
  if (!names || !font) return 0;
  if (!(font_type & TRUETYPE_FONTTYPE)) return 1;
  // The enumeration passes an ENUMLOGFONTW behind the LOGFONTW pointer.
  const WCHAR* full = reinterpret_cast<const ENUMLOGFONTW*>(font)->elfFullName;
  const std::size_t chars = wcsnlen(full, LF_FULLFACESIZE - 1);
  for (const FontNameNode* n = names->head; n; n = n->next)
    if (wcslen(n->name) == chars && std::memcmp(n->name, full, chars * sizeof(WCHAR)) == 0) return 1;

  auto* node = static_cast<FontNameNode*>(GlobalAlloc(GPTR, sizeof(FontNameNode)));
  auto* name = static_cast<WCHAR*>(GlobalAlloc(GPTR, (chars + 1) * sizeof(WCHAR)));
  if (!node || !name) {
    if (node) GlobalFree(node);
    if (name) GlobalFree(name);
    names->ok = 0;
    return 0;
  }
  // GPTR zeroed the block, which has one unit more than is copied, so the name is already
  // terminated.
  std::memcpy(name, full, chars * sizeof(WCHAR));
  node->name = name;
  if (names->tail)
    names->tail->next = node;
  else
    names->head = node;
  names->tail = node;
  ++names->count;
  names->total_bytes += static_cast<std::uint32_t>((chars + 1) * sizeof(WCHAR));
  return 1;
}

// The list itself must come from GlobalAlloc too, and the owner's pointer is cleared, so a second
// call does nothing.
void FreeFontNameList(FontNameList** owner) {
  if (!owner || !*owner) return;
  for (FontNameNode* n = (*owner)->head; n;) {
    FontNameNode* next = n->next;
    if (n->name) GlobalFree(n->name);
    GlobalFree(n);
    n = next;
  }
  GlobalFree(*owner);
  *owner = nullptr;
}
