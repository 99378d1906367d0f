// Typed texts in the ANSI code page and the check of a typed text against
// the resource file's character tables: the common library's, which the
// tools that set the same settings share.
#pragma once

#include "pclcommon/pjl/typed_text.h"

namespace vorlui {

using ::AnsiToWideAlloc;
using ::CharacterTables;
using ::FindRefusedCharacter;
using ::GetAnsiByteLength;
using ::IsControlOrPrivate;
using ::RemoveCharacters;
using ::StripQuoteText;
using ::TruncateAnsiBytes;
using ::TypedCharacterName;
using ::ValidateAnsiText;
using ::ValidateInputText;
using ::WideToAnsiExact;
using ::WideToAnsiAlloc;

}  // namespace vorlui
