// The class and interface of the COM runtime's test server (com_server.cpp).
#pragma once

#include "vplat/com/unknown.h"

// {3C6F0D52-8E41-4B7A-9F3D-1A2B5C7E9D01}
inline constexpr CLSID kCounterClass = {0x3C6F0D52, 0x8E41, 0x4B7A, {0x9F, 0x3D, 0x1A, 0x2B, 0x5C, 0x7E, 0x9D, 0x01}};
// {3C6F0D53-8E41-4B7A-9F3D-1A2B5C7E9D01}
inline constexpr IID IID_ICounter = {0x3C6F0D53, 0x8E41, 0x4B7A, {0x9F, 0x3D, 0x1A, 0x2B, 0x5C, 0x7E, 0x9D, 0x01}};

// Slots: IUnknown's, then Add, Value.
struct ICounter : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Add(LONG n) = 0;
  virtual LONG STDMETHODCALLTYPE Value() = 0;
};
