// The x86-64 System V call shapes behind proxies and stubs.
//
// A proxy method table entry must accept any signature its type library
// describes, so each entry is a tiny thunk that saves every argument register
// (rdi, rsi, rdx, rcx, r8, r9 and xmm0-xmm7) and hands them, with the address of
// the caller's stack arguments, to kestrel_marshal_dispatch. Where each argument
// travels is decided by LayoutArgs with the ABI's rules: integers and pointers take the
// next free integer register, float and double the next xmm register, a
// VARIANT by value (24 bytes, class MEMORY) always goes to the stack, and
// anything that finds its registers used up goes to the stack in argument
// order, eight-byte aligned.
#include "marshal.h"

#if !defined(__x86_64__)
#error "the marshalling thunks are written for x86-64"
#endif

namespace kestrel::marshal {

std::vector<ArgPlace> LayoutArgs(const std::vector<ArgClass>& args)
{
    std::vector<ArgPlace> places;
    places.reserve(args.size());
    unsigned nextInt = 1;  // rdi carries the interface pointer
    unsigned nextSse = 0;
    unsigned stackWords = 0;
    for (const ArgClass& a : args) {
        ArgPlace p;
        if (a.kind == ArgClass::Integer && nextInt < kIntRegs) {
            p.where = ArgPlace::IntReg;
            p.index = nextInt++;
        } else if (a.kind == ArgClass::Sse && nextSse < kSseRegs) {
            p.where = ArgPlace::SseReg;
            p.index = nextSse++;
        } else {
            p.where = ArgPlace::Stack;
            p.index = stackWords;
            stackWords += a.kind == ArgClass::Memory ? a.words : 1;
        }
        places.push_back(p);
    }
    return places;
}

}  // namespace kestrel::marshal

// Register save area handed to the dispatcher: six integer registers, then the
// low 64 bits of xmm0-xmm7.
__asm__(
    ".text\n"
    ".p2align 4\n"
    ".type kestrel_marshal_thunk_common,@function\n"
    "kestrel_marshal_thunk_common:\n"
    "    push %rbp\n"
    "    mov %rsp, %rbp\n"
    "    sub $112, %rsp\n"
    "    mov %rdi, 0(%rsp)\n"
    "    mov %rsi, 8(%rsp)\n"
    "    mov %rdx, 16(%rsp)\n"
    "    mov %rcx, 24(%rsp)\n"
    "    mov %r8, 32(%rsp)\n"
    "    mov %r9, 40(%rsp)\n"
    "    movq %xmm0, 48(%rsp)\n"
    "    movq %xmm1, 56(%rsp)\n"
    "    movq %xmm2, 64(%rsp)\n"
    "    movq %xmm3, 72(%rsp)\n"
    "    movq %xmm4, 80(%rsp)\n"
    "    movq %xmm5, 88(%rsp)\n"
    "    movq %xmm6, 96(%rsp)\n"
    "    movq %xmm7, 104(%rsp)\n"
    "    mov %eax, %edi\n"
    "    mov %rsp, %rsi\n"
    "    lea 16(%rbp), %rdx\n"
    "    call kestrel_marshal_dispatch@PLT\n"
    "    leave\n"
    "    ret\n"
    ".size kestrel_marshal_thunk_common, .-kestrel_marshal_thunk_common\n"
    // One 16-byte thunk per slot: slot number in eax, then the common part.
    ".p2align 4\n"
    ".globl kestrel_marshal_thunks\n"
    ".hidden kestrel_marshal_thunks\n"
    ".type kestrel_marshal_thunks,@function\n"
    "kestrel_marshal_thunks:\n"
    ".set kestrel_marshal_slot, 0\n"
    ".rept 256\n"
    ".p2align 4\n"
    "    endbr64\n"
    "    mov $kestrel_marshal_slot, %eax\n"
    "    jmp kestrel_marshal_thunk_common\n"
    ".set kestrel_marshal_slot, kestrel_marshal_slot + 1\n"
    ".endr\n"
    ".size kestrel_marshal_thunks, .-kestrel_marshal_thunks\n");

