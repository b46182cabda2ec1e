// Activation contexts: made from manifest resource 2 as the dialogs' scope
// object makes them, activated in order per thread, and released in balance.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include <windows.h>

namespace {

constexpr DWORD kCantGenerate = 14001;      // ERROR_SXS_CANT_GEN_ACTCTX
constexpr DWORD kEarly = 14084;             // ERROR_SXS_EARLY_DEACTIVATION
constexpr DWORD kInvalidDeactivate = 14085;  // ERROR_SXS_INVALID_DEACTIVATION

std::u16string OwnFileName()
{
    char16_t name[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, name, MAX_PATH);
    return name;
}

// The call the dialogs' scope object makes for the resource module.
HANDLE FromResource(LPCWSTR name, DWORD flags = ACTCTX_FLAG_RESOURCE_NAME_VALID | ACTCTX_FLAG_HMODULE_VALID)
{
    static const std::u16string file = OwnFileName();
    ACTCTXW a{};
    a.cbSize = sizeof a;
    a.dwFlags = flags;
    a.lpSource = file.c_str();
    a.lpResourceName = name;
    a.hModule = GetModuleHandleW(nullptr);
    return CreateActCtxW(&a);
}

TEST(ActCtx, MadeFromManifestResource2ByModuleOrByFile)
{
    std::size_t before = kestrel::LiveActCtxCount();
    for (DWORD flags : {DWORD(ACTCTX_FLAG_RESOURCE_NAME_VALID | ACTCTX_FLAG_HMODULE_VALID),
                        DWORD(ACTCTX_FLAG_RESOURCE_NAME_VALID)}) {
        SCOPED_TRACE(flags);
        HANDLE h = FromResource(MAKEINTRESOURCEW(2), flags);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        ASSERT_NE(h, nullptr);
        EXPECT_LE(reinterpret_cast<std::uintptr_t>(h), 0xFFFFFFFFu);
        kestrel::ActCtxManifest m;
        ASSERT_TRUE(kestrel::ActCtxManifestOf(h, &m));
        EXPECT_EQ(m.executionLevel, u"asInvoker");
        EXPECT_FALSE(m.uiAccess);
        ASSERT_EQ(m.dependencies.size(), 1u);
        EXPECT_EQ(m.dependencies[0].name, u"Microsoft.Windows.Common-Controls");
        EXPECT_EQ(m.dependencies[0].version, u"6.0.0.0");
        EXPECT_EQ(m.dependencies[0].processorArchitecture, u"amd64");
        EXPECT_EQ(m.dependencies[0].language, u"*");
        EXPECT_EQ(kestrel::LiveActCtxCount(), before + 1);
        ReleaseActCtx(h);
        EXPECT_EQ(kestrel::LiveActCtxCount(), before);
        EXPECT_FALSE(kestrel::ActCtxManifestOf(h, &m));
    }

    // A manifest file of its own.
    ACTCTXW a{};
    a.cbSize = sizeof a;
    a.lpSource = u"" UXTHEME_TEST_MANIFEST;
    HANDLE file = CreateActCtxW(&a);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ReleaseActCtx(file);
}

TEST(ActCtx, FailuresGiveTheInvalidHandleAndTheError)
{
    std::size_t before = kestrel::LiveActCtxCount();
    struct Case {
        const char* what;
        HANDLE (*make)();
        DWORD error;
    } cases[] = {
        {"no structure", [] { return CreateActCtxW(nullptr); }, ERROR_INVALID_PARAMETER},
        {"short structure",
         [] {
             ACTCTXW a{};
             a.cbSize = 4;
             return CreateActCtxW(&a);
         },
         ERROR_INVALID_PARAMETER},
        {"no resource of that name", [] { return FromResource(MAKEINTRESOURCEW(9)); }, 0},
        {"not a manifest", [] { return FromResource(MAKEINTRESOURCEW(7)); }, kCantGenerate},
        {"no such file",
         [] {
             ACTCTXW a{};
             a.cbSize = sizeof a;
             a.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
             a.lpSource = u"/nonexistent/Nothing.dll";
             a.lpResourceName = MAKEINTRESOURCEW(2);
             return CreateActCtxW(&a);
         },
         ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        EXPECT_EQ(c.make(), INVALID_HANDLE_VALUE);
        if (c.error)
            EXPECT_EQ(GetLastError(), c.error);
        else
            EXPECT_NE(GetLastError(), 0u);
    }
    EXPECT_EQ(kestrel::LiveActCtxCount(), before);
}

TEST(ActCtx, ActivationsNestAndUnwindInOrder)
{
    HANDLE outer = FromResource(MAKEINTRESOURCEW(2));
    HANDLE inner = FromResource(MAKEINTRESOURCEW(2));
    ASSERT_NE(outer, INVALID_HANDLE_VALUE);
    ASSERT_NE(inner, INVALID_HANDLE_VALUE);
    std::size_t live = kestrel::LiveActCtxCount();
    ULONG_PTR c1 = 0, c2 = 0, c3 = 0;
    ASSERT_TRUE(ActivateActCtx(outer, &c1));
    ASSERT_TRUE(ActivateActCtx(inner, &c2));
    EXPECT_NE(c1, 0u);
    EXPECT_NE(c1, c2);
    EXPECT_EQ(kestrel::ActCtxDepth(), 2u);
    EXPECT_EQ(kestrel::CurrentActCtx(), inner);
    HANDLE current = nullptr;
    ASSERT_TRUE(GetCurrentActCtx(&current));
    EXPECT_EQ(current, inner);
    ReleaseActCtx(current);

    // Out of order is refused and changes nothing.
    SetLastError(0);
    EXPECT_FALSE(DeactivateActCtx(0, c1));
    EXPECT_EQ(GetLastError(), kEarly);
    EXPECT_EQ(kestrel::ActCtxDepth(), 2u);

    // Another thread's cookie is not this thread's to deactivate.
    std::thread([&] {
        SetLastError(0);
        EXPECT_FALSE(DeactivateActCtx(0, c2));
        EXPECT_EQ(GetLastError(), kInvalidDeactivate);
        EXPECT_EQ(kestrel::ActCtxDepth(), 0u);
    }).join();

    EXPECT_TRUE(DeactivateActCtx(0, 0));  // cookie 0: nothing to do
    EXPECT_TRUE(DeactivateActCtx(0, c2));
    EXPECT_EQ(kestrel::CurrentActCtx(), outer);
    EXPECT_TRUE(DeactivateActCtx(0, c1));
    EXPECT_EQ(kestrel::ActCtxDepth(), 0u);
    SetLastError(0);
    EXPECT_FALSE(DeactivateActCtx(0, c1));  // not twice
    EXPECT_EQ(GetLastError(), kInvalidDeactivate);

    // A forced early deactivation unwinds everything above it; a NULL
    // context (none) may be activated too.
    ASSERT_TRUE(ActivateActCtx(outer, &c1));
    ASSERT_TRUE(ActivateActCtx(nullptr, &c2));
    ASSERT_TRUE(ActivateActCtx(inner, &c3));
    EXPECT_TRUE(DeactivateActCtx(DEACTIVATE_ACTCTX_FLAG_FORCE_EARLY_DEACTIVATION, c1));
    EXPECT_EQ(kestrel::ActCtxDepth(), 0u);
    EXPECT_FALSE(ActivateActCtx(outer, nullptr));
    EXPECT_FALSE(ActivateActCtx(INVALID_HANDLE_VALUE, &c1));

    // Released while active, a context lives until its deactivation.
    ASSERT_TRUE(ActivateActCtx(outer, &c1));
    ReleaseActCtx(outer);
    ReleaseActCtx(inner);
    EXPECT_EQ(kestrel::LiveActCtxCount(), live - 1);
    kestrel::ActCtxManifest m;
    EXPECT_TRUE(kestrel::ActCtxManifestOf(outer, &m));
    EXPECT_TRUE(DeactivateActCtx(0, c1));
    EXPECT_EQ(kestrel::LiveActCtxCount(), live - 2);
}

TEST(ActCtx, ModuleContextComesFromResource2Once)
{
    HANDLE own = kestrel::ModuleActCtx(GetModuleHandleW(nullptr));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(kestrel::ModuleActCtx(GetModuleHandleW(nullptr)), own);
    kestrel::ActCtxManifest m;
    ASSERT_TRUE(kestrel::ActCtxManifestOf(own, &m));
    EXPECT_EQ(m.dependencies.size(), 1u);
    // The platform runtime carries no manifest.
    HMODULE runtime = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<LPCWSTR>(&CreateActCtxW), &runtime));
    SetLastError(1234);
    EXPECT_EQ(kestrel::ModuleActCtx(runtime), nullptr);
    EXPECT_EQ(GetLastError(), 1234u);  // asking leaves the last error alone
}

}  // namespace
