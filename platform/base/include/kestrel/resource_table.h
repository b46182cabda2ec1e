// How compiled resources reach the platform. kres turns a resource script
// into one blob (below) placed in the ELF section ".kstres" of the module,
// plus a static initialiser that registers the blob for the module holding
// it (found by the blob's address). Reading the section from a file gives the
// same resources without loading it (version information of other files).
//
// Blob layout, little-endian 32-bit words, 8-byte aligned:
//   header  : magic 'KRES', version 1, total size in bytes, entry count
//   entries : typeId, typeNameOffset, nameId, nameOffset, language,
//             dataOffset, dataSize, reserved            (8 words each)
//   then the names (UTF-16, terminated, upper case) and the data, each
//   starting on an 8-byte boundary. A name offset of 0 means "by number".
#pragma once

#include <cstdint>

namespace kestrel {

constexpr uint32_t kResourceBlobMagic = 0x5345524B;  // "KRES"
constexpr uint32_t kResourceBlobVersion = 1;
constexpr const char* kResourceSection = ".kstres";

struct ResourceBlobHeader {
    uint32_t magic;
    uint32_t version;
    uint32_t totalSize;
    uint32_t count;
};

struct ResourceBlobEntry {
    uint32_t typeId;
    uint32_t typeNameOffset;
    uint32_t nameId;
    uint32_t nameOffset;
    uint32_t language;
    uint32_t dataOffset;
    uint32_t dataSize;
    uint32_t reserved;
};

}  // namespace kestrel

extern "C" void kestrel_RegisterResources(const void* blob);
extern "C" void kestrel_UnregisterResources(const void* blob);
