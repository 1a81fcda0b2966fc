// The line that resets the chip into its loader, as the loader layer sees it.
#pragma once

namespace qs {

class ResetLine {
public:
    virtual ~ResetLine() = default;
    // Raises DTR (the chip runs) or drops it (the chip is held in reset). A
    // line without DTR ignores both.
    virtual void raiseReset() = 0;
    virtual void dropReset() = 0;
    virtual bool resetRaised() const = 0;
    // Whether the last raise or drop reached a line: false for a device
    // without modem lines (a pseudo-terminal) and a wiring of none.
    virtual bool resetLineWorks() const = 0;
};

}  // namespace qs
