// The per-thread error object.
#pragma once

namespace kestrel::com {

void ClearThreadErrorInfo();

} // namespace kestrel::com
