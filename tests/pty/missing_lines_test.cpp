// A pseudo-terminal has no modem lines: the line control's lamps stay grey,
// and a command on a missing line says so in one terminal line, once.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "support/form_fixture.h"

namespace qs::test {
namespace {

TEST_F(FormFixture, APseudoTerminalHasNoModemLines) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    form->Linecontrol1.onClick();
    // The receive thread tells what it found of the lines once it reads.
    bool looked = false;
    auto show = form->serial.onModemLines;
    form->serial.onModemLines = [&](std::optional<ModemLines> lines) {
        looked = true;
        show(lines);
    };
    ASSERT_TRUE(openPort(::ptsname(master)));
    ASSERT_TRUE(pumpUntil([&] { return looked; }));
    for (Shape* lamp : form->modemLamps()) EXPECT_EQ(lamp->colour(), colours::grey) << lamp->name();
    form->Label_RTSSET.onClick();
    form->Label_RTSCLR.onClick();
    const std::string text = terminalText();
    const std::size_t said = text.find("The port has no RTS line.");
    EXPECT_NE(said, std::string::npos) << text;
    EXPECT_EQ(text.find("The port has no RTS line.", said + 1), std::string::npos) << text;
    form->ClosePortButton.onClick();
    ::close(master);
}

}  // namespace
}  // namespace qs::test
