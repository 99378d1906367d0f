// The device-capability vocabulary: the capability indexes that applications
// and the spooler ask a printer driver (DeviceCapabilitiesW and the driver's
// DrvDeviceCapabilities), and the answer constants that go with them.
#pragma once

#include "vplat/types.h"

// Capability indexes.
constexpr WORD DC_FIELDS = 1;
constexpr WORD DC_PAPERS = 2;
constexpr WORD DC_PAPERSIZE = 3;
constexpr WORD DC_MINEXTENT = 4;
constexpr WORD DC_MAXEXTENT = 5;
constexpr WORD DC_BINS = 6;
constexpr WORD DC_DUPLEX = 7;
constexpr WORD DC_SIZE = 8;
constexpr WORD DC_EXTRA = 9;
constexpr WORD DC_VERSION = 10;
constexpr WORD DC_DRIVER = 11;
constexpr WORD DC_BINNAMES = 12;
constexpr WORD DC_ENUMRESOLUTIONS = 13;
constexpr WORD DC_FILEDEPENDENCIES = 14;
constexpr WORD DC_TRUETYPE = 15;
constexpr WORD DC_PAPERNAMES = 16;
constexpr WORD DC_ORIENTATION = 17;
constexpr WORD DC_COPIES = 18;
constexpr WORD DC_COLLATE = 22;
constexpr WORD DC_PRINTRATE = 26;
constexpr WORD DC_PRINTRATEUNIT = 27;
constexpr WORD DC_MEDIAREADY = 29;
constexpr WORD DC_STAPLE = 30;
constexpr WORD DC_PRINTRATEPPM = 31;
constexpr WORD DC_COLORDEVICE = 32;

// DC_TRUETYPE answer bits.
constexpr DWORD DCTT_BITMAP = 0x00000001;
constexpr DWORD DCTT_DOWNLOAD = 0x00000002;
constexpr DWORD DCTT_SUBDEV = 0x00000004;
constexpr DWORD DCTT_DOWNLOAD_OUTLINE = 0x00000008;

// DC_PRINTRATEUNIT answers.
constexpr DWORD PRINTRATEUNIT_PPM = 1;
constexpr DWORD PRINTRATEUNIT_CPS = 2;
constexpr DWORD PRINTRATEUNIT_LPM = 3;
constexpr DWORD PRINTRATEUNIT_IPM = 4;

