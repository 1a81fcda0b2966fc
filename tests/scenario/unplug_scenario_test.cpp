// The SIM chip vanishing in the middle of a load, as an adapter pulled from
// its socket: one line, the port closed, and the load ending as it ends for
// a silent loader without waiting out its retries.
#include "scenario/file_loader_fixture.h"

namespace qs::test {
namespace {

using UnplugScenario = FileLoaderWindow;

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(UnplugScenario, LoadEndsWithoutItsRetriesWhenTheDeviceGoes) {
    const std::string path = hexFile("app.hex", hexImage(pattern(1024)));
    chip().setFaults({.vanishAfterBytes = 300});
    ASSERT_TRUE(load(path, 60s));
    main.runPending();
    EXPECT_EQ(count(terminalText(), "Serial port SIM was disconnected."), 1u) << terminalText();
    EXPECT_EQ(count(terminalText(), "Read failed"), 0u);
    EXPECT_TRUE(shows("File loading failed.")) << terminalText();
    EXPECT_LE(form->hexLoad.currentFileLoader()->fileRetries(), 1);
    EXPECT_TRUE(pumpUntil([&] { return form->OpenPortButton.enabled() && !form->serial.portOpen(); }));
}

}  // namespace
}  // namespace qs::test
