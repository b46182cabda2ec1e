// What the parts of the URL moniker library share.
#pragma once

#include <atomic>
#include <string>

#include "urlmon.h"

#ifndef STG_E_INVALIDPOINTER
#define STG_E_INVALIDPOINTER ((HRESULT)0x80030009L)
#endif

namespace kestrel::urlmon {

// Objects alive and server locks; DllCanUnloadNow answers S_OK at 0.
extern std::atomic<long> ObjectCount;

// The protocol classes. The HTTP and HTTPS classes have one method table each.
HRESULT CreateHttpProtocol(bool secure, REFIID riid, void** ppv);
HRESULT CreateLocalProtocol(REFIID riid, void** ppv);

// The class object of a protocol class, as DllGetClassObject gives it.
HRESULT GetProtocolClassObject(REFCLSID clsid, REFIID riid, void** ppv);

// Content type from a file name's extension; "application/octet-stream" when unknown.
std::u16string MimeFromPath(const std::u16string& path);

// The absolute form of a URI, as StartEx takes it.
HRESULT UriText(IUri* uri, std::u16string& text);

// Wide text in task memory, as COM out-strings are given.
LPWSTR TaskString(const std::u16string& text);

}  // namespace kestrel::urlmon
