// A port whose device goes away while it is open (the far end of a
// pseudo-terminal closes, as a USB adapter's tty hangs up when pulled): one
// line, the close path, and the receive thread ends. With "Reconnect
// automatically" the port opens again when its name leads to a device again.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/form_fixture.h"

namespace qs::test {
namespace {

// A new pseudo-terminal's master; its slave's path in *slave.
int openMaster(std::string* slave) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return -1;
    *slave = ::ptsname(master);
    return master;
}

class Unplug : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        std::string slave;
        master_ = openMaster(&slave);
        ASSERT_GE(master_, 0);
        port_ = slave.substr(std::string("/dev/").size());  // "pts/N"
    }
    void TearDown() override {
        form.reset();  // ends a reconnect watch before the devices go
        if (master_ >= 0) ::close(master_);
        FormFixture::TearDown();
    }

    // Opens `port` and waits until its line is set up and reading starts.
    bool openAndSetUp(const std::string& port) {
        bool opened = false;
        form->serial.onOpened = [&] { opened = true; };
        const bool open = openPort(port) && pumpUntil([&] { return opened; });
        form->serial.onOpened = nullptr;
        return open;
    }

    // Closes the far end and waits until the window has run its close path.
    void pull() {
        ::close(master_);
        master_ = -1;
        ASSERT_TRUE(pumpUntil([&] { return !form->serial.portOpen() && form->OpenPortButton.enabled(); }));
        main.runPending();
    }

    static std::size_t count(const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }

    int master_ = -1;
    std::string port_;
};

TEST_F(Unplug, FarEndClosingShowsOneLineAndClosesThePort) {
    // A new pseudo-terminal may get the same number: nothing is to reopen it.
    form->Reconnectautomatically1.onClick();
    EXPECT_FALSE(form->Reconnectautomatically1.checked());
    ASSERT_TRUE(openAndSetUp(port_)) << port_;
    pull();
    EXPECT_EQ(count(terminalText(), "Serial port " + port_ + " was disconnected."), 1u) << terminalText();
    EXPECT_EQ(count(terminalText(), "Read failed"), 0u) << terminalText();
    EXPECT_TRUE(form->serial.disconnected());
    EXPECT_TRUE(shell.boxes().empty());
    EXPECT_FALSE(form->ClosePortButton.enabled());
    EXPECT_TRUE(form->PortSelectionDialog.PortSelectionBox.enabled());
}

TEST_F(Unplug, ALinkMadeAgainToANewDeviceReopensThePort) {
    namespace fs = std::filesystem;
    std::string folder = (fs::temp_directory_path() / "quillstar-unplug-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string link = folder + "/by-id-adapter";
    fs::create_symlink("/dev/" + port_, link);
    EXPECT_TRUE(form->Reconnectautomatically1.checked()) << "on by default";
    ASSERT_TRUE(openAndSetUp(link));

    fs::remove(link);
    pull();
    EXPECT_NE(terminalText().find("Serial port " + link + " was disconnected."), std::string::npos);

    std::string slave;
    master_ = openMaster(&slave);
    ASSERT_GE(master_, 0);
    fs::create_symlink(slave, link);
    ASSERT_TRUE(pumpUntil([&] {
        return form->serial.portOpen() &&
               terminalText().find("Serial port " + link + " reconnected.") != std::string::npos;
    })) << terminalText();
    EXPECT_FALSE(form->OpenPortButton.enabled());
    EXPECT_EQ(form->Label_PortSetting.caption(), "Port " + link + " at baudrate 115200");
    // The new device is the one read from.
    ASSERT_EQ(::write(master_, "hello", 5), 5);
    EXPECT_TRUE(pumpUntil([&] { return terminalText().find("hello") != std::string::npos; })) << terminalText();
    EXPECT_TRUE(shell.boxes().empty());

    form.reset();
    fs::remove_all(folder);
}

}  // namespace
}  // namespace qs::test
