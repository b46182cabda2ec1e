// The wire between a local server and its clients.
//
// Every class a process serves listens on a Unix stream socket
// <state root>/com/{CLSID} (folder mode 0700; a peer of another user id is
// dropped unseen). One connection carries one object: the class object bound
// by the first frame, an instance the first frame asks the class object for
// (CoCreateInstance, in one trip), or an object made by CreateInstance, whose
// connection arrives as a descriptor passed with the reply. Closing the connection
// releases everything the server held for it.
//
// A frame is a u32 body length (native byte order, at most kMaxFrameBody)
// followed by the body. A body is a u8 message type and its fields; integers
// are native, a GUID is its 16 bytes as laid out in memory.
//
//   client to server
//     kMsgBindClass      GUID clsid, GUID iid           (first frame only)
//     kMsgNewInstance    GUID clsid, GUID iid           (first frame only)
//     kMsgQueryInterface GUID iid
//     kMsgCall           u32 facet, u16 slot, u16 parameter count, parameters
//     kMsgCreateInstance u32 facet, GUID iid
//     kMsgLockServer     u32 facet, u8 lock
//   server to client, always kMsgReply: i32 HRESULT, then
//     bind, new instance,
//     query:             GUID iid served, u32 facet     (when it succeeded)
//     create:            GUID iid served                (when it succeeded,
//                                                        with the descriptor)
//     call:              u8 1 and the out values, or u8 0 when none came back
//     lock:              nothing
//
// A facet is one interface of the connection's object: 0 is the interface the
// connection was bound with, a query adds the next. Values, in the order of
// the method's parameters as its type library gives them:
//   integer kinds        their 1, 2, 4 or 8 bytes; float 4, double 8
//   BSTR                 u8 0 for a null string, or u8 1, u32 byte length, bytes
//   VARIANT              u16 vt, then the value of that type (none for
//                        VT_EMPTY and VT_NULL); scalar and string kinds only
//   pointer parameter    u8 0 for a null pointer, or u8 1 and, when the
//                        direction carries it, the value pointed to
// A request carries the [in] side, a reply the [out] side of each pointer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel::marshal {

enum MessageType : std::uint8_t {
    kMsgBindClass = 1,
    kMsgQueryInterface = 2,
    kMsgCall = 3,
    kMsgCreateInstance = 4,
    kMsgLockServer = 5,
    kMsgNewInstance = 6,
    kMsgReply = 0x80,
};

constexpr std::uint32_t kMaxFrameBody = 64u << 20;

}  // namespace kestrel::marshal
