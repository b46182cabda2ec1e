// Shared helpers of the common library's tests: a fresh platform state root
// for the process, files written and read as raw bytes, and UTF-8 literals
// turned into the platform's wide text.
#pragma once

#include <string>

namespace common_test {

// The UTF-16 little-endian and UTF-8 signatures.
const std::string kBom16 = "\xFF\xFE";
const std::string kBom8 = "\xEF\xBB\xBF";

// A folder of this test process, empty at the start of the run.
std::string Folder();
// Writes the bytes to Folder()/name (subfolders made as needed); the full path.
std::string WriteBytes(const std::string& name, const std::string& bytes);
std::string ReadBytes(const std::string& path);

std::u16string W(const std::string& utf8);
std::string Utf16Le(const std::u16string& text);

// The folder of the browser frame's and the shell's stand-in modules.
std::string StandInDir();

}  // namespace common_test
