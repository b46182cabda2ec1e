/*
 * Implements the Win32 sleep, tick, performance counter and date calls on POSIX clocks. Wall-clock
 * time travels as one 64-bit count of 100-ns intervals since 1601, which is either split into the
 * two halves of a FILETIME or broken into calendar fields. The calendar helpers work in whole days
 * since 1970, so callers move between the two epochs by adding or subtracting 134774 days. No
 * state is kept between calls.
 */
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "winbase.h"

namespace {

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr ULONGLONG kEpochDifference = 116444736000000000ull;

ULONGLONG MonotonicNs(clockid_t clock)
{
    timespec ts;
    clock_gettime(clock, &ts);
    return ULONGLONG(ts.tv_sec) * 1000000000ull + ULONGLONG(ts.tv_nsec);
}

// One second is 10,000,000 intervals; the division by 100 drops anything finer than 100 ns.
ULONGLONG NowAsFileTime()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ULONGLONG(ts.tv_sec) * 10000000ull + ULONGLONG(ts.tv_nsec) / 100 + kEpochDifference;
}

void SplitFileTime(ULONGLONG ft, FILETIME* out)
{
    out->dwLowDateTime = DWORD(ft);
    out->dwHighDateTime = DWORD(ft >> 32);
}

// Civil date from days since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(long long z, int& y, unsigned& m, unsigned& d)
{
    // Moves day 0 to 0000-03-01. With years starting in March the leap day comes last, so month
    // lengths follow one formula. For z = 0 this gives era 4, yoe 369, doy 306 and mp 10, which is
    // 1970-01-01.
    z += 719468;
    // Rounds down for negative z too, which keeps doe within 0..146096.
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = unsigned(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long yy = (long long)yoe + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = int(yy + (m <= 2));
}

long long DaysFromCivil(int y, unsigned m, unsigned d)
{
    // January and February count as the last months of the previous year, mirroring CivilFromDays.
    y -= m <= 2;
    long long era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = unsigned(y - era * 400);
    unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (long long)doe - 719468;
}

void SystemTimeFromFileTime(ULONGLONG ft, SYSTEMTIME* st)
{
    // Anything below a millisecond is dropped here, since SYSTEMTIME has no field for it.
    ULONGLONG ms = ft / 10000;
    long long days = (long long)(ms / 86400000ull) - 134774;  // days 1601 -> 1970
    ULONGLONG inDay = ms % 86400000ull;
    int y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    st->wYear = WORD(y);
    st->wMonth = WORD(m);
    st->wDay = WORD(d);
    // 1601-01-01 was a Monday.
    st->wDayOfWeek = WORD(((ms / 86400000ull) + 1) % 7);
    st->wHour = WORD(inDay / 3600000);
    st->wMinute = WORD(inDay / 60000 % 60);
    st->wSecond = WORD(inDay / 1000 % 60);
    st->wMilliseconds = WORD(inDay % 1000);
}

}  // namespace

extern "C" void WINAPI Sleep(DWORD ms) { SleepEx(ms, FALSE); }

extern "C" DWORD WINAPI SleepEx(DWORD ms, BOOL)
{
    if (ms == 0) {
        sched_yield();
        return 0;
    }
    // pause() returns after a signal handler has run, so only the loop makes the wait endless.
    if (ms == INFINITE) {
        for (;;)
            pause();
    }
    // tv_nsec must stay below one second: 1500 ms becomes 1 s and 500,000,000 ns.
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    // nanosleep writes the unslept time back into ts, so a signal resumes the remainder instead of
    // restarting the full wait.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
    return 0;
}

// CLOCK_BOOTTIME also advances while the system is suspended.
extern "C" ULONGLONG WINAPI GetTickCount64(void) { return MonotonicNs(CLOCK_BOOTTIME) / 1000000ull; }
// Keeps the low 32 bits, so the value wraps to 0 after about 49.7 days.
extern "C" DWORD WINAPI GetTickCount(void) { return DWORD(GetTickCount64()); }

extern "C" BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* counter)
{
    if (!counter) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    // Dividing by 100 yields ticks of 100 ns, which must agree with the 10,000,000 per second
    // reported by QueryPerformanceFrequency.
    counter->QuadPart = LONGLONG(MonotonicNs(CLOCK_MONOTONIC) / 100);
    return TRUE;
}

extern "C" BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    frequency->QuadPart = 10000000;
    return TRUE;
}

extern "C" void WINAPI GetSystemTimeAsFileTime(LPFILETIME ft) { SplitFileTime(NowAsFileTime(), ft); }

extern "C" void WINAPI GetSystemTime(LPSYSTEMTIME st) { SystemTimeFromFileTime(NowAsFileTime(), st); }

extern "C" void WINAPI GetLocalTime(LPSYSTEMTIME st)
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local;
    localtime_r(&ts.tv_sec, &local);
    ULONGLONG ft = NowAsFileTime();
    // Signed arithmetic, because tm_gmtoff is negative west of Greenwich. One hour east adds
    // 36,000,000,000 intervals.
    long long shifted = (long long)ft + (long long)local.tm_gmtoff * 10000000ll;
    SystemTimeFromFileTime(ULONGLONG(shifted), st);
    st->wMilliseconds = WORD(ts.tv_nsec / 1000000);
}

extern "C" BOOL WINAPI FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st)
{
    if (!ft || !st) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ULONGLONG v = (ULONGLONG(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
    // Values with the top bit set are refused, which also keeps the resulting year small enough
    // for a WORD.
    if (v >= 0x8000000000000000ull) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SystemTimeFromFileTime(v, st);
    return TRUE;
}

extern "C" BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft)
{
    if (!st || !ft) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    unsigned y = st->wYear, m = st->wMonth, d = st->wDay;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month range is tested before kDays[m - 1] is evaluated, so the index stays within the
    // table. wDayOfWeek is not consulted, and a refused date leaves *ft untouched.
    if (y < 1601 || y > 30827 || m < 1 || m > 12 || d < 1 ||
        d > kDays[m - 1] + ((m == 2 && leap) ? 1u : 0u) || st->wHour > 23 || st->wMinute > 59 ||
        st->wSecond > 59 || st->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Years start at 1601, so the sum is never negative and converts cleanly to unsigned.
    long long days = DaysFromCivil(int(y), m, d) + 134774;
    ULONGLONG ms = ULONGLONG(days) * 86400000ull + ULONGLONG(st->wHour) * 3600000ull +
                   ULONGLONG(st->wMinute) * 60000ull + ULONGLONG(st->wSecond) * 1000ull + st->wMilliseconds;
    SplitFileTime(ms * 10000ull, ft);
    return TRUE;
}
