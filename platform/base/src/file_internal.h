// File handles, shared with process creation (standard handles of a child).
#pragma once

#include <string>

#include "kestrel/kernel_object.h"

namespace kestrel {

class FileObject : public KernelObject {
public:
    ~FileObject() override;
    int fd = -1;
    std::string path;
    bool deleteOnClose = false;
};

}  // namespace kestrel
