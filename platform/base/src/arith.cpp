// The kernel's small arithmetic helper.
#include <windows.h>

KESTREL_API int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator)
{
    if (nDenominator == 0)
        return -1;
    long long product = static_cast<long long>(nNumber) * nNumerator;
    long long d = nDenominator;
    bool negative = (product < 0) != (d < 0);
    unsigned long long p = product < 0 ? 0ull - static_cast<unsigned long long>(product) : product;
    unsigned long long q = d < 0 ? 0ull - static_cast<unsigned long long>(d) : d;
    unsigned long long r = (p + q / 2) / q;
    if (r > (negative ? 2147483648ull : 2147483647ull))
        return -1;
    return negative ? static_cast<int>(-static_cast<long long>(r)) : static_cast<int>(r);
}
