// The class ids and interface ids of the host PostScript driver's plug-in
// model, all in one place.
//
// The host asks a plug-in module's DllGetClassObject for CLSID_OEMUI (its
// user-interface plug-in) or CLSID_OEMRENDER (its rendering plug-in), then
// the object for IPrintOemUI2/IPrintOemUI or IPrintOemPS2/IPrintOemPS. It
// publishes an object of its own that answers IPrintCoreUI2 (to the
// user-interface plug-in) or IPrintCorePS2 (to the rendering plug-in).
//
// Every id below is the one the plug-ins are written against, except
// IID_IPrintCoreUI2: no plug-in states it, so the host chose it here; the
// plug-ins ask for it by this name.
#pragma once

#include "vplat/types.h"

// {ABCE80D7-9F46-11D1-882A-00C04FB961EC}
inline constexpr CLSID CLSID_OEMUI = {0xABCE80D7, 0x9F46, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
// {6D6ABF26-9F38-11D1-882A-00C04FB961EC}
inline constexpr CLSID CLSID_OEMRENDER = {0x6D6ABF26, 0x9F38, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};

// {C6A7A9D0-774C-11D1-947F-00A0C90640B8}
inline constexpr IID IID_IPrintOemUI = {0xC6A7A9D0, 0x774C, 0x11D1, {0x94, 0x7F, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};
// {292515F9-B54B-489B-9275-BAB56821395E}
inline constexpr IID IID_IPrintOemUI2 = {0x292515F9, 0xB54B, 0x489B, {0x92, 0x75, 0xBA, 0xB5, 0x68, 0x21, 0x39, 0x5E}};
// {EA6DDD94-73DD-484C-AEF3-4032312B75D4}, chosen by the host.
inline constexpr IID IID_IPrintCoreUI2 = {0xEA6DDD94, 0x73DD, 0x484C, {0xAE, 0xF3, 0x40, 0x32, 0x31, 0x2B, 0x75, 0xD4}};

// {688342B5-8E1A-11D1-881F-00C04FB961EC}
inline constexpr IID IID_IPrintOemPS = {0x688342B5, 0x8E1A, 0x11D1, {0x88, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
// {BECF7F34-51B3-46C9-8A1C-18679BD21F36}
inline constexpr IID IID_IPrintOemPS2 = {0xBECF7F34, 0x51B3, 0x46C9, {0x8A, 0x1C, 0x18, 0x67, 0x9B, 0xD2, 0x1F, 0x36}};
// {CDBB0B0B-A917-40D7-9FBF-483B3BE7EF22}
inline constexpr IID IID_IPrintCorePS2 = {0xCDBB0B0B, 0xA917, 0x40D7, {0x9F, 0xBF, 0x48, 0x3B, 0x3B, 0xE7, 0xEF, 0x22}};
