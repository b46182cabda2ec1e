// Paths arrive from Windows-shaped calls as UTF-16; on this system they are the
// Linux path, with a backslash taken as '/'.
#pragma once

#include <string>
#include <string_view>

namespace kestrel {

std::string PathFromWide(std::u16string_view path);
inline std::string PathFromWide(const char16_t* path)
{
    return path ? PathFromWide(std::u16string_view(path)) : std::string();
}

}  // namespace kestrel
