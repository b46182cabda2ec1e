/*
 * Gives the test process a state root of its own, made during static initialisation and removed at
 * exit, and does the file and text work on top of it. Folder() is the "files" folder under that
 * root, and WriteBytes() puts its files there. Files are opened in binary mode, so encodings and
 * line ends reach the tests unchanged.
 */
#include "CommonTesting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../support/Harness.h"
#include "kestrel/utf.h"

namespace common_test {

namespace {

// Set before the platform is first used: the state root decides where the
// registry and temporary files live.
struct ProcessRoot {
    std::string root;
    ProcessRoot() : root(harness::FreshStateRoot()) { std::filesystem::create_directories(root + "/files"); }
    ~ProcessRoot()
    {
        // The overload with an error code does not throw on a failed removal; an exception leaving
        // a destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

ProcessRoot& Root()
{
    static ProcessRoot root;
    return root;
}

// Forces Root() to run before main(). As a local static it is also ready for an earlier caller
// from another source file.
const ProcessRoot& g_early = Root();

}  // namespace

std::string Folder() { return Root().root + "/files"; }

std::string WriteBytes(const std::string& name, const std::string& bytes)
{
    std::filesystem::path path = std::filesystem::path(Folder()) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return path.string();
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::u16string W(const std::string& utf8) { return kestrel::ToUtf16(utf8); }

std::string Utf16Le(const std::u16string& text)
{
    std::string bytes;
    for (char16_t c : text) {
        // Low byte first: U+20AC becomes AC 20, whatever the byte order of the machine.
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}

std::string StandInDir() { return KST_STANDIN_DIR; }

}  // namespace common_test
