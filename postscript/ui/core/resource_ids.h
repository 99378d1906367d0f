// The resources tamsui names: its own string table (module strings), and
// the strings, templates and icons of its resource module tamsfr and of
// compstui. Every id code names is named here once.
#pragma once

#include "pscommon/module/messages.h"
#include "vplat/windows.h"

namespace tamsui::res {

// tamsui's own strings.
inline constexpr UINT kMonitorModuleString = 5;  // file name of the outside module tamsmon

// Strings of the resource module.
inline constexpr UINT kAboutButtonName = 21101;
inline constexpr UINT kDefaultsButtonName = 21300;
inline constexpr UINT kHelpButtonName = 21200;
inline constexpr UINT kTreeSheetTitle = 21405;  // "%s" with the PPD's nickname
inline constexpr UINT kCallerName = 21406;
inline constexpr UINT kMessageCaption = pscommon::message::kCaption;
inline constexpr UINT kIncompatibleHost = 23130;
inline constexpr UINT kPrintingDefaultsTitle = 24001;
inline constexpr UINT kUserSizeItemName = 24002;
inline constexpr UINT kTreeSheetTab = 24100;

// Strings and an icon of the resource module the sheets, rules and pages
// show.
inline constexpr UINT kSharedButtonText = 21407;  // "Push Button"
inline constexpr UINT kConflictFormat = 23143;
inline constexpr UINT kChangeListHeading = 23301;
inline constexpr WORD kNoHardDisk = 23118;
inline constexpr WORD kPageOrderConflict = 23152;
inline constexpr UINT kHalfFormat = 23024;
inline constexpr UINT kSuffixFormat = 23025;
inline constexpr UINT kFieldMessage = 23035;
// A typed text refused for one character ("%s" the field, "%s" the
// character).
inline constexpr UINT kRefusedCharacterMessage = 23190;
inline constexpr WORD kWarningIcon = 10006;

// Print-time questions and refusals for a stored job.
inline constexpr UINT kNoStorageQuestion = 23117;
inline constexpr UINT kNoStoredJobUserQuestion = 23131;
using pscommon::message::kNoStorageRefusal;
using pscommon::message::kNoStoredJobUserRefusal;
inline constexpr UINT kNoJobControlQuestion = 23154;
using pscommon::message::kNoJobControlRefusal;
inline constexpr UINT kNoJobControlDelayQuestion = 23156;
using pscommon::message::kNoJobControlDelayRefusal;
inline constexpr UINT kNoStartTimeQuestion = 23171;
using pscommon::message::kNoStartTimeRefusal;
using pscommon::message::kBadStartTimeRefusal;

// A page whose controls cannot all be made ("%d": the error); its window
// closes without changing anything.
inline constexpr UINT kPageNotShown = 23160;
// Settings whose write (or a read they depend on) failed at OK ("%d": the
// error); the window stays open, for OK to try again or Cancel. The second
// for a write refused for want of rights, which only Cancel leaves.
inline constexpr UINT kSettingsNotKept = 23161;
inline constexpr UINT kSettingsNotKeptNoRights = 23162;
// A text whose check could not be made ("%d": the error).
inline constexpr UINT kTextNotChecked = 23163;

// Dialog templates of the resource module.
inline constexpr WORD kOutputTabTemplate = 10900;
inline constexpr WORD kImageQualityTabTemplate = 12200;
inline constexpr WORD kOptionsTabTemplate = 11300;
inline constexpr WORD kPrinterPageAccountingTemplate = 10100;
inline constexpr WORD kPrinterPageOwnerTemplate = 10101;
inline constexpr WORD kAboutTemplate = 10600;
inline constexpr WORD kAccountingSettingsTemplate = 10200;
inline constexpr WORD kUserDetailsTemplate = 10300;

// The document tabs' dialogs, messages and pictures.
inline constexpr WORD kCustomSizeTemplate = 10400;
inline constexpr WORD kMixedSizeTemplate = 11200;
inline constexpr WORD kSecurePrintTemplate = 11100;
inline constexpr WORD kProofPrintTemplate = 11101;
inline constexpr WORD kDelayedPrintTemplate = 11102;
inline constexpr UINT kMakerWebAddress = 10;
inline constexpr UINT kStoredJobsNeedStorage = 23148;
inline constexpr UINT kWebLinkBitmap = 11000;

// Edit controls (dialog item ids, not settings) of the resource module's
// owner and accounting dialogs that carry a field rule. What is typed in them
// goes into the job's information, and to the accounting component under its
// field names ("UserID", "AccountID").
namespace field {
inline constexpr WORD kOwnerNameEdit = 10206;
inline constexpr WORD kPromptOwnerNameEdit = 10303;
inline constexpr WORD kPasswordEdit = 10208;
inline constexpr WORD kAccountIdEdit = 10210;
inline constexpr WORD kBillingIdEdit = 10214;
inline constexpr WORD kBillingPasswordEdit = 10213;
}  // namespace field

// Items the owner prompt, the accounting settings dialog and the printer page
// share.
namespace owner_items {
inline constexpr int kOk = 10000;
inline constexpr int kCancel = 10001;
inline constexpr int kDefaults = 10002;
inline constexpr int kHelp = 10003;
inline constexpr int kSeparator = 10004;
inline constexpr int kOwnerModeLabel = 10203;
inline constexpr int kOwnerModeCombo = 10204;
inline constexpr int kOwnerLabel = 10205;
inline constexpr int kPasswordLabel = 10207;
inline constexpr int kPasswordEdit = field::kPasswordEdit;
inline constexpr int kAccountLabel = 10209;
inline constexpr int kAccountEdit = field::kAccountIdEdit;
inline constexpr int kBillingPasswordLabel = 10211;
inline constexpr int kBillingIdLabel = 10212;
inline constexpr int kBillingPasswordEdit = field::kBillingPasswordEdit;
inline constexpr int kBillingIdEdit = field::kBillingIdEdit;
}  // namespace owner_items

// compstui's own resources: the heading of the installable options in the
// host's device tree, an option's icon, and the tree sheet's icon.
inline constexpr WORD kCompstuiInstallableOptions = 64798;
inline constexpr ULONG_PTR kCompstuiOptionIcon = 64072;
inline constexpr ULONG_PTR kCompstuiTreeSheetIcon = 64082;

// The host's own strings that name its paper-size item and the custom page
// size button on it.
inline constexpr WORD kHostPaperSizeName = 418;
inline constexpr WORD kHostCustomSizeButton = 417;

// The help topic of the user-size item, and the manifest resource of the
// pages' activation context.
inline constexpr DWORD kUserSizeHelpIndex = 1019;
inline constexpr WORD kManifestResource = 2;

}  // namespace tamsui::res
