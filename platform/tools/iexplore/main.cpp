// The browser host: iexplore [--version 8.0] [--size 1024x768] [--script FILE]
// [--serve-sample] [URL-or-file]. Reads line commands from the script, then
// from standard input, until "quit" or the end of input.
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>
#include <objbase.h>

#include <kestrel/resource_table.h>
#include <kestrel/state_root.h>

#include "Host.h"
#include "SiteServer.h"

#ifndef IEXPLORE_SAMPLE_SITE
#define IEXPLORE_SAMPLE_SITE ""
#endif

namespace {

void Usage()
{
    std::cerr << "usage: iexplore [--version 8.0] [--size 1024x768] [--script FILE] [--serve-sample] "
                 "[--site FOLDER] [URL-or-file]\n";
}

std::string SelfPath()
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    // readlink writes no terminating zero, so the string is built from the returned length.
    return n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
}

// The version a browser of this host reports is its executable's product
// version. Another version runs from a copy of the executable in the state
// root whose version block says so.
bool PatchVersion(std::string& image, unsigned major, unsigned minor)
{
    if (image.size() < sizeof(Elf64_Ehdr))
        return false;
    Elf64_Ehdr eh;
    // The headers are copied out with memcpy because the string's bytes carry no alignment
    // guarantee for these structures.
    std::memcpy(&eh, image.data(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_shentsize != sizeof(Elf64_Shdr) ||
        eh.e_shoff + size_t(eh.e_shnum) * sizeof(Elf64_Shdr) > image.size() || eh.e_shstrndx >= eh.e_shnum)
        return false;
    auto section = [&](int i) {
        Elf64_Shdr s;
        std::memcpy(&s, image.data() + eh.e_shoff + size_t(i) * sizeof s, sizeof s);
        return s;
    };
    Elf64_Shdr names = section(eh.e_shstrndx);
    for (int i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr s = section(i);
        // Sections are found by name, through the string table that e_shstrndx points at. strcmp
        // stops at the latest at the string's own terminating zero.
        if (s.sh_name >= names.sh_size || names.sh_offset + s.sh_name >= image.size() ||
            std::strcmp(image.c_str() + names.sh_offset + s.sh_name, kestrel::kResourceSection) != 0)
            continue;
        if (s.sh_offset + s.sh_size > image.size())
            return false;
        const unsigned char signature[4] = {0xBD, 0x04, 0xEF, 0xFE};
        std::string body = image.substr(s.sh_offset, s.sh_size);
        size_t at = body.find(std::string(reinterpret_cast<const char*>(signature), 4));
        // The 24 bytes are the signature and structure version, four bytes each, then two versions
        // of eight bytes each.
        if (at == std::string::npos || at + 24 > body.size())
            return false;
        // Major goes in the high word and minor in the low one, so 9.1 becomes 0x00090001. The
        // build and revision words are set to zero. The bytes are overwritten in place, so the
        // image keeps its size and no offset in it moves.
        DWORD ms = (major << 16) | (minor & 0xFFFF), ls = 0;
        char* fixed = image.data() + s.sh_offset + at;
        // Signature, structure version, file version, product version.
        std::memcpy(fixed + 8, &ms, 4);
        std::memcpy(fixed + 12, &ls, 4);
        std::memcpy(fixed + 16, &ms, 4);
        std::memcpy(fixed + 20, &ls, 4);
        return true;
    }
    return false;
}

// Accepts "8" as 8.0 and "8.0" as written, but refuses "8.", "8.0.1" and a major version outside 1
// to 99.
bool ParseVersion(const std::string& text, unsigned& major, unsigned& minor)
{
    major = minor = 0;
    size_t dot = text.find('.');
    std::string a = text.substr(0, dot), b = dot == std::string::npos ? "0" : text.substr(dot + 1);
    auto digits = [](const std::string& s) {
        // At most four digits means std::stoul can't overflow and the minor version, 9999 at most,
        // fits its 16-bit word.
        return !s.empty() && s.size() <= 4 && s.find_first_not_of("0123456789") == std::string::npos;
    };
    if (!digits(a) || !digits(b))
        return false;
    major = static_cast<unsigned>(std::stoul(a));
    minor = static_cast<unsigned>(std::stoul(b));
    return major > 0 && major < 100;
}

// Runs a copy of this program that reports `version`; returns only when that
// cannot be done.
int RunAsVersion(const std::string& version, unsigned major, unsigned minor, char** argv)
{
    std::string self = SelfPath();
    std::ifstream in(self, std::ios::binary);
    std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (image.empty() || !PatchVersion(image, major, minor)) {
        std::cerr << "iexplore: cannot make a host of version " << version << "\n";
        return 2;
    }
    std::string folder = kestrel::StateRoot() + "/iexplore-" + std::to_string(major) + "." + std::to_string(minor);
    // The result is not checked because the folder may exist from an earlier run. If it could not
    // be made, writing the temporary file below fails and reports it.
    mkdir(folder.c_str(), 0700);
    std::string copy = folder + "/iexplore";
    // The image is written under a name with the process id and then renamed over the final one.
    // Another host starting the same version therefore never finds a half-written copy, and a copy
    // that is already running is replaced rather than written to.
    std::string temp = copy + "." + std::to_string(getpid());
    {
        // The inner block closes the stream before the copy is started; Linux refuses to execute a
        // file that is still open for writing.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(image.data(), static_cast<std::streamsize>(image.size()));
        if (!out) {
            std::cerr << "iexplore: cannot write " << temp << "\n";
            return 2;
        }
    }
    chmod(temp.c_str(), 0700);
    if (rename(temp.c_str(), copy.c_str()) != 0) {
        unlink(temp.c_str());
        std::cerr << "iexplore: cannot write " << copy << "\n";
        return 2;
    }
    // The mark tells the new process that it is already the copy, so main reports a failure there
    // instead of making another copy. The arguments are passed on unchanged, so the copy parses
    // the same options, --version included.
    setenv("IEXPLORE_VERSION_COPY", version.c_str(), 1);
    execv(copy.c_str(), argv);
    std::cerr << "iexplore: cannot start " << copy << "\n";
    return 2;
}

// The product version words of this program; false without a version.
bool HostVersion(DWORD& productVersionMS)
{
    char16_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A return value of MAX_PATH means the path was cut short, so it is treated as a failure.
    if (n == 0 || n >= MAX_PATH)
        return false;
    DWORD size = GetFileVersionInfoSizeW(path, nullptr);
    if (!size)
        return false;
    std::vector<BYTE> block(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root block "\\" yields a pointer into the version data, not a copy, so the value is read
    // out before the vector goes away. 52 bytes is the full size of VS_FIXEDFILEINFO, thirteen
    // 32-bit fields.
    if (!GetFileVersionInfoW(path, 0, size, block.data()) ||
        !VerQueryValueW(block.data(), u"\\", reinterpret_cast<void**>(&fixed), &length) || length < 52)
        return false;
    productVersionMS = fixed->dwProductVersionMS;
    return true;
}

bool HostHasVersion(unsigned major, unsigned minor)
{
    DWORD ms = 0;
    // Only major and minor are compared; build and revision don't matter. A program without
    // version data matches no version.
    return HostVersion(ms) && ms == ((major << 16) | minor);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string version, script, target, site = IEXPLORE_SAMPLE_SITE;
    int width = 1024, height = 768;
    bool serve = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the option's value from the next argument and moves the loop index past it. A
        // missing value prints the usage and exits with 2.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--version")
            version = value();
        else if (a == "--size") {
            if (std::sscanf(value().c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
                Usage();
                return 2;
            }
        } else if (a == "--script")
            script = value();
        else if (a == "--serve-sample")
            serve = true;
        else if (a == "--site")
            site = value();
        else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            Usage();
            return 2;
        } else
            target = a;
    }

    // The version is settled before the script is opened or the server started, because a
    // successful RunAsVersion replaces this process and the copy begins again from the top of
    // main.
    if (!version.empty()) {
        unsigned major = 0, minor = 0;
        if (!ParseVersion(version, major, minor)) {
            std::cerr << "iexplore: bad version " << version << "\n";
            return 2;
        }
        if (!HostHasVersion(major, minor)) {
            // A copy that still reports another version stops here. Without this check it would
            // copy and start itself again without end.
            if (std::getenv("IEXPLORE_VERSION_COPY")) {
                std::cerr << "iexplore: the copy for version " << version << " does not report it\n";
                return 2;
            }
            return RunAsVersion(version, major, minor, argv);
        }
    }

    std::ifstream scriptFile;
    if (!script.empty()) {
        scriptFile.open(script);
        if (!scriptFile) {
            std::cerr << "iexplore: cannot read " << script << "\n";
            return 2;
        }
    }

    DWORD ms = 0;
    if (HostVersion(ms))
        std::cout << "version " << HIWORD(ms) << "." << LOWORD(ms) << "\n";
    // The server is declared before the host and so destroyed after it: pages can still be fetched
    // while the host shuts down.
    iexplore::SiteServer server;
    // The site is served on request, or when there is nothing else to open. With both
    // --serve-sample and a target, the server runs but the target is still what the first tab
    // opens.
    if (serve || target.empty()) {
        if (site.empty() || !server.Start(site)) {
            std::cerr << "iexplore: cannot serve the sample site from " << site << "\n";
            return 1;
        }
        std::cout << "serving " << server.Url() << "\n" << std::flush;
        if (target.empty())
            target = server.Url();
    }

    iexplore::Host host(width, height);
    if (!host.Ok()) {
        std::cerr << "iexplore: cannot make the browser frame\n";
        return 1;
    }
    // A first page that can't be opened is reported but is not fatal, and the commands below still
    // run.
    if (!host.NewTab(target))
        std::cout << "error: cannot open " << target << "\n";
    std::cout << std::flush;

    bool running = true;
    std::string line;
    // When a script command ends the host, standard input is never read; a script that merely runs
    // out hands over to it.
    if (scriptFile.is_open())
        while (running && std::getline(scriptFile, line))
            running = host.Command(line, std::cout);
    // The prompt appears only when input comes from a terminal, which keeps piped sessions free of
    // it.
    bool prompt = isatty(0);
    while (running) {
        if (prompt)
            std::cout << "iexplore> " << std::flush;
        if (!std::getline(std::cin, line))
            break;
        running = host.Command(line, std::cout);
    }
    std::cout << "bye\n" << std::flush;
    return 0;
}
