/*
 * Empties the thread's message queue on request and keeps the folder that test pages are written
 * to and addressed by, so FreshPageFolder has to run before WritePage or PageUrl.
 */
#include "BarTesting.h"

#include <fstream>

#include "Harness.h"

namespace bartest {

namespace {

std::string g_folder;

}  // namespace

void Pump()
{
    MSG m;
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&m);
        ::DispatchMessageW(&m);
    }
}

void FreshPageFolder() { g_folder = harness::FreshStateRoot(); }

std::string PageUrl(const std::string& name) { return "file://" + g_folder + "/" + name; }

std::string WritePage(const std::string& name, const std::string& text)
{
    std::ofstream(g_folder + "/" + name, std::ios::binary) << text;
    return PageUrl(name);
}

}  // namespace bartest
