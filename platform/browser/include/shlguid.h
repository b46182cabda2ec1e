// Service and component-category identifiers of the browser frame.
#pragma once

#include <guiddef.h>

// The service a browser's sites answer with the browser object itself.
inline constexpr GUID SID_SWebBrowserApp = ::kestrel::GuidFromLiteral("0002DF05-0000-0000-C000-000000000046");
inline constexpr GUID SID_SInternetExplorer = SID_SWebBrowserApp;
// The shell browser around a browser; here it answers only IOleWindow.
inline constexpr GUID SID_SShellBrowser = ::kestrel::GuidFromLiteral("000214E2-0000-0000-C000-000000000046");

// Band categories: vertical explorer bars, horizontal (bottom) bars, desk bands.
inline constexpr GUID CATID_DeskBand = ::kestrel::GuidFromLiteral("00021492-0000-0000-C000-000000000046");
inline constexpr GUID CATID_InfoBand = ::kestrel::GuidFromLiteral("00021493-0000-0000-C000-000000000046");
inline constexpr GUID CATID_CommBand = ::kestrel::GuidFromLiteral("00021494-0000-0000-C000-000000000046");
