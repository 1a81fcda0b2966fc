// Where the loader layer writes its bytes: the open port, whatever it is.
#pragma once

#include <string_view>

namespace qs {

class LineWriter {
public:
    virtual ~LineWriter() = default;
    // Writes the bytes in one block. False when nothing could be written
    // (the port is closed, or the write failed); callers that wait for an
    // answer need not look: none comes then.
    virtual bool writeBlock(std::string_view bytes) = 0;
    // Whether the device went away (unplugged): no answer can come any more,
    // so a long operation stops waiting for one.
    virtual bool disconnected() const = 0;
};

}  // namespace qs
