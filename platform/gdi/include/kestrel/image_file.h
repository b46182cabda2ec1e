// Bitmaps to and from image files (PNG through libpng, JPEG through libjpeg),
// for the image-encoder facade and the tools.
#pragma once

#include <string>

#include "wingdi.h"

namespace kestrel {

// Writes the bitmap's colours (not its alpha byte, which GDI does not keep
// meaningful) as an 8-bit RGB image. The file is created with mode 0600 or
// truncated; a symbolic link at `path` is refused. Returns ERROR_SUCCESS or a
// Win32 error: ERROR_INVALID_HANDLE (not a bitmap), ERROR_INVALID_PARAMETER
// (quality outside 0..100), a file-system error, or ERROR_WRITE_FAULT.
DWORD WritePng(HBITMAP bitmap, const std::string& path);
DWORD WriteJpeg(HBITMAP bitmap, const std::string& path, int quality = 90);

// Reads a PNG into a new 32-bit top-down DIB section whose pixels are
// premultiplied by their alpha, ready for AlphaBlend with AC_SRC_ALPHA.
// Returns NULL with *error set (ERROR_FILE_NOT_FOUND, ERROR_BAD_FORMAT, ...).
HBITMAP ReadPng(const std::string& path, DWORD* error = nullptr);

}  // namespace kestrel
