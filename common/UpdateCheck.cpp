// The update check: operating-system code, version download and the
// background check with its prompt.
#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string>

#include "UpdateCheck.h"

#include <afxwin.h>

#ifndef SM_SERVERR2
#define SM_SERVERR2 89
#endif

namespace {

// ---------------------------------------------------------------- download

struct Body {
    std::string bytes;
    bool full = false;  // the cap was reached and the rest refused
};

// libcurl hands over the body in pieces, and a return other than the piece's length aborts the
// transfer. The buffer never passes kMaxUrlTextBytes, so room cannot wrap below zero. With 9000
// bytes held and 1500 arriving, room is 999: those are kept, full is set and the 0 ends the
// transfer. A body of exactly 9999 bytes fits and leaves full false.
size_t CollectBody(char* data, size_t size, size_t count, void* user)
{
    auto* body = static_cast<Body*>(user);
    const size_t length = size * count;
    const size_t room = size_t(kMaxUrlTextBytes) - body->bytes.size();
    if (length > room) {
        body->bytes.append(data, room);
        body->full = true;
        return 0;  // stops the transfer
    }
    body->bytes.append(data, length);
    return length;
}

std::string ToUtf8(LPCWSTR text)
{
    // Passing -1 makes the count include the terminating null: "abc" gives 4, the second call
    // writes 4 bytes and the resize leaves 3. A count of 1 is an empty text and 0 a failed
    // conversion; both give an empty string.
    int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1)
        return std::string();
    std::string out(size_t(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], length, nullptr, nullptr);
    out.resize(size_t(length - 1));
    return out;
}

CString FromAnsi(const std::string& bytes)
{
    CString text;
    if (bytes.empty())
        return text;
    int length = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    if (length <= 0)
        return text;
    LPWSTR buffer = text.GetBufferSetLength(length);
    ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), buffer, length);
    // The length is passed because ReleaseBuffer would otherwise end the text at the first null
    // among the converted bytes.
    text.ReleaseBuffer(length);
    return text;
}

void InitCurlOnce()
{
    // Several checks may run on their own threads at once; call_once makes the later ones wait
    // until the process-wide set-up is done.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// ---------------------------------------------------------------- worker

void RunCheck(const UpdateCheckRequest& request)
{
    CString answer;
    if (!DownloadUrlText(request.versionUrl, answer))
        return;
    // A line break after the number is still the same version; nothing at
    // all is no version.
    answer.Trim();
    if (answer.IsEmpty())
        return;
    CString own = request.ownVersion;
    own.Trim();
    // Only equality with the own version, ignoring case and outer white space, ends the check
    // here. Nothing compares the numbers by size, so with 5.1 installed both 5.2 and 5.0 lead to
    // the prompt.
    if (answer.CompareNoCase(own) == 0)
        return;
    const UINT buttons = request.yesNo ? MB_YESNO : MB_OKCANCEL;
    const int accept = request.yesNo ? IDYES : IDOK;
    if (::MessageBoxW(request.owner, request.prompt, request.caption, buttons) != accept)
        return;
    try {
        request.action();
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
        // An escaping exception would end the browser process.
    }
}

UINT AFX_CDECL UpdateCheckWorker(LPVOID param)
{
    std::unique_ptr<UpdateCheckRequest> request(static_cast<UpdateCheckRequest*>(param));
    RunCheck(*request);
    request.reset();  // the action may hold module code; drop it before the use
    AfxOleUnlockApp();
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- OS code

CString FormatOsVersionString(const OSVERSIONINFOEXW* version, WORD processorArchitecture, BOOL serverR2)
{
    if (!version)
        return CString(u"Unknown");
    if (version->dwPlatformId != VER_PLATFORM_WIN32_NT)
        return CString(u"UnknownNotWNT");
    if (version->dwMajorVersion <= 4)
        return CString(u"UnknownMajVLT5");

    // From here the code grows in steps: a base name, then x64 on AMD64, then the service pack.
    // Version 6.1 on an AMD64 workstation with service pack 1 goes from W7 to W7x64 to W7x64SP1.
    const bool workstation = version->wProductType == VER_NT_WORKSTATION;
    const bool amd64 = processorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
    CString code;
    if (version->dwMajorVersion == 5) {
        switch (version->dwMinorVersion) {
        case 0:
            code = u"W2000";
            break;
        case 1:
            code = u"WXP";
            break;
        case 2:
            // Version 5.2 is shared by several systems. The R2 flag decides first; an AMD64
            // workstation gets XP, which the suffix below turns into XPx64; the rest is WS2003.
            if (serverR2)
                code = u"WS2003R2";
            else if (workstation && amd64)
                code = u"XP";
            else
                code = u"WS2003";
            break;
        default:
            break;
        }
    } else if (version->dwMajorVersion == 6) {
        switch (version->dwMinorVersion) {
        case 0:
            code = workstation ? u"WVista" : u"WS2008";
            break;
        case 1:
            code = workstation ? u"W7" : u"WS2008R2";
            break;
        case 2:
            code = workstation ? u"W8" : u"WS2012";
            break;
        default:
            code = u"WVistaMin";
            break;
        }
    } else {
        code = u"WMajVMT6";
    }
    if (amd64)
        code += u"x64";
    if (version->wServicePackMajor != 0)
        code.AppendFormat(u"SP%d", int(version->wServicePackMajor));
    return code;
}

CString GetOsVersionString()
{
    OSVERSIONINFOEXW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    const BOOL haveVersion = ::GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&version));

    // GetSystemInfo tells a 32-bit process on 64-bit Windows that the processor is x86;
    // GetNativeSystemInfo gives the real one, on which the x64 suffix depends. It is looked up by
    // name so that the module still loads where kernel32 lacks it.
    typedef void(WINAPI * GetNativeSystemInfoProc)(LPSYSTEM_INFO);
    SYSTEM_INFO system = {};
    HMODULE kernel = ::GetModuleHandleW(u"kernel32.dll");
    auto native = kernel ? reinterpret_cast<GetNativeSystemInfoProc>(::GetProcAddress(kernel, "GetNativeSystemInfo"))
                         : nullptr;
    if (native)
        native(&system);
    else
        ::GetSystemInfo(&system);

    return FormatOsVersionString(haveVersion ? &version : nullptr, system.wProcessorArchitecture,
                                 ::GetSystemMetrics(SM_SERVERR2) != 0);
}

// ---------------------------------------------------------------- download

BOOL DownloadUrlText(LPCTSTR url, CString& text)
{
    text.Empty();
    if (!url || !*url)
        return FALSE;
    InitCurlOnce();
    CURL* curl = curl_easy_init();
    if (!curl)
        return FALSE;

    const std::string address = ToUtf8(url);
    Body body;
    // Always from the server, never from a cache on the way.
    curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    // libcurl does not copy this list, so it must live until the transfer is over; it is freed
    // after the handle.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects have their own limit, so that following one cannot lead to another scheme such as
    // file or ftp.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    std::string agent;
    if (LPCTSTR appName = AfxGetAppName()) {
        agent = ToUtf8(appName);
        if (!agent.empty())
            curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
    }

    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    // Read before the clean-up, which frees the handle. After redirects this is the last
    // response's status; without a response it stays 0.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);

    // Reaching the cap makes libcurl report a write error although the first 9999 bytes arrived,
    // so that one error passes as success.
    const bool transferred = result == CURLE_OK || (result == CURLE_WRITE_ERROR && body.full);
    if (!transferred || status < 200 || status > 299)
        return FALSE;
    text = FromAnsi(body.bytes);
    return TRUE;
}

// ---------------------------------------------------------------- start

void StartUpdateCheck(LPCTSTR ownVersion, LPCTSTR versionUrl, LPCTSTR prompt, LPCTSTR caption, HWND owner,
                      std::function<void()> action, BOOL yesNo)
{
    if (!ownVersion || !versionUrl || !prompt || !caption || !action)
        return;
    auto request = std::make_unique<UpdateCheckRequest>();
    request->ownVersion = ownVersion;
    request->versionUrl = versionUrl;
    request->prompt = prompt;
    request->caption = caption;
    request->owner = owner;
    request->action = std::move(action);
    request->yesNo = yesNo;
    if (request->ownVersion.IsEmpty() || request->versionUrl.IsEmpty() || request->prompt.IsEmpty() ||
        request->caption.IsEmpty())
        return;

    // Taken here, before the thread exists, so the module never looks unused
    // while a check is on its way.
    AfxOleLockApp();
    if (!AfxBeginThread(&UpdateCheckWorker, request.get(), THREAD_PRIORITY_NORMAL, 0, 0, NULL)) {
        AfxOleUnlockApp();
        return;
    }
    // Released only once the thread exists. The worker may already have deleted the object by now,
    // so nothing here may touch it; release only clears this pointer.
    request.release();  // the worker owns it now
}
