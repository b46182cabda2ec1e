// Calling a method table entry with arguments known only at run time.
//
// x86-64 System V: the first six integer-class arguments travel in rdi, rsi,
// rdx, rcx, r8, r9, the first eight floating-point ones in xmm0-7, and the
// rest, and every structure larger than 16 bytes, on the stack in argument
// order, 8 bytes a word. A function declared with six integer parameters,
// eight doubles and then N integer words therefore places its arguments
// exactly where any callee with a mix of these kinds looks for them; the
// callee ignores what it does not use and the caller pops the stack.
#include <cstring>

#include "com_util.h"
#include "kestrel/com_internal.h"

#if !defined(__x86_64__)
#error "the generic method call is written for x86-64 System V"
#endif

namespace {

constexpr unsigned kIntRegs = 6;
constexpr unsigned kSseRegs = 8;
constexpr unsigned kStackWords = 32;

using U = std::uintptr_t;
#define KESTREL_W8 U, U, U, U, U, U, U, U
using Universal = HRESULT (*)(U, U, U, U, U, U, double, double, double, double, double, double, double, double,
                              KESTREL_W8, KESTREL_W8, KESTREL_W8, KESTREL_W8);
#undef KESTREL_W8

double FloatInSse(float f)
{
    // A float argument is the low 32 bits of its SSE register.
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    std::uint64_t wide = bits;
    double d;
    std::memcpy(&d, &wide, 8);
    return d;
}

} // namespace

HRESULT kestrel::CallSlotEx(void* obj, unsigned slot, const SlotArg* args, unsigned count)
{
    if (!obj || (count && !args))
        return E_INVALIDARG;
    U ints[kIntRegs] = {reinterpret_cast<U>(obj)};
    double sse[kSseRegs] = {};
    U stack[kStackWords] = {};
    unsigned nInt = 1, nSse = 0, nStack = 0;
    for (unsigned i = 0; i < count; ++i) {
        const SlotArg& a = args[i];
        switch (a.kind) {
        case SlotArg::Integer:
            if (nInt < kIntRegs)
                ints[nInt++] = a.integer;
            else if (nStack < kStackWords)
                stack[nStack++] = a.integer;
            else
                return E_INVALIDARG;
            break;
        case SlotArg::Double:
        case SlotArg::Float: {
            double d = a.kind == SlotArg::Float ? FloatInSse(static_cast<float>(a.real)) : a.real;
            if (nSse < kSseRegs)
                sse[nSse++] = d;
            else if (nStack < kStackWords)
                std::memcpy(&stack[nStack++], &d, 8);
            else
                return E_INVALIDARG;
            break;
        }
        case SlotArg::Memory: {
            if (!a.memory || a.size == 0 || a.size % 8 != 0)
                return E_INVALIDARG;
            size_t words = a.size / 8;
            if (nStack + words > kStackWords)
                return E_INVALIDARG;
            std::memcpy(&stack[nStack], a.memory, a.size);
            nStack += static_cast<unsigned>(words);
            break;
        }
        }
    }
    void** table = *static_cast<void***>(obj);
    auto fn = reinterpret_cast<Universal>(table[slot]);
    const U* s = stack;
    return fn(ints[0], ints[1], ints[2], ints[3], ints[4], ints[5], sse[0], sse[1], sse[2], sse[3], sse[4], sse[5],
              sse[6], sse[7], s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10], s[11], s[12], s[13],
              s[14], s[15], s[16], s[17], s[18], s[19], s[20], s[21], s[22], s[23], s[24], s[25], s[26], s[27], s[28],
              s[29], s[30], s[31]);
}

HRESULT kestrel::CallSlot(void* obj, unsigned slot, const std::uintptr_t* args, unsigned count)
{
    if (count > 16 || (count && !args))
        return E_INVALIDARG;
    SlotArg list[16];
    for (unsigned i = 0; i < count; ++i) {
        list[i].kind = SlotArg::Integer;
        list[i].integer = args[i];
    }
    return CallSlotEx(obj, slot, list, count);
}
