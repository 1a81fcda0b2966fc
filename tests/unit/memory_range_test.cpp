// The range fields' check and the memory type's cycle, on a whole window
// (no port): the fields' change events, the label's click and double click
// and the radio items as TForm1 wires them.
#include <gtest/gtest.h>

#include <string>

#include "support/form_fixture.h"

namespace qs::test {
namespace {

// Drives the window's controls through their events and checks what the form makes of them.
// Setting the range fields' texts leads to a verdict in form->state and a colour on Label3. Clicks
// on the memory label or its menu items change the type, and expectRow then compares the state
// with the controls that show it. The last test covers the option for bad checksums, kept both in
// the state and as a menu tick.
class MemoryRangeTest : public FormFixture {
protected:
    // The fields change one after the other, so the form may judge the new begin with the old end
    // for a moment. Only the verdict after both is meant.
    void setRange(const std::string& begin, const std::string& end) {
        form->Range_Begin.setText(begin);
        form->Range_End.setText(end);
    }

    // Checks every control that shows the memory type against its row.
    void expectRow(MemoryType type) {
        struct Row {
            const char* caption;
            const char* hint;
            MenuItem* item;
            bool buttons;
        };
        const Row rows[] = {
            {"Flash", "Double click to change to External", &form->Flash1, true},
            {"External", "Double click to change to Encryption", &form->External1, true},
            {"Encryption", "Double click to change to Flash", &form->Encryption1, false},
        };
        // The type's value is the index, so the rows must stay in the order of MemoryType.
        const Row& row = rows[static_cast<int>(type)];
        EXPECT_EQ(form->state.memoryType.load(), type);
        EXPECT_EQ(form->Label_MemoryType.caption(), row.caption);
        EXPECT_EQ(form->Label_MemoryType.hint(), row.hint);
        for (MenuItem* item : {&form->Flash1, &form->External1, &form->Encryption1})
            EXPECT_EQ(item->checked(), item == row.item) << item->name();
        // For Encryption the three buttons must be off; for the other two types they must be on.
        EXPECT_EQ(form->DumpButton.enabled(), row.buttons);
        EXPECT_EQ(form->DisplayButton.enabled(), row.buttons);
        EXPECT_EQ(form->CRCButton.enabled(), row.buttons);
    }

    void clickLabel() { form->Label_MemoryType.onClick(); }
};

TEST_F(MemoryRangeTest, FieldTextsAreJudgedAfterEveryChange) {
    struct Case {
        const char* begin;
        const char* end;
        bool valid;
    };
    // Both texts are hexadecimal in either case, the begin may not pass the end, and 3FFF is the
    // highest address. An empty field counts as 0: "" to "" is valid, but "1" to "" is 1 to 0 and
    // is not. "00001" is refused for its five digits although its value would fit, and "ffff"
    // twice is in order but too high.
    const Case cases[] = {
        {"0", "3FFF", true},   {"0", "4000", false},    {"3FFF", "3FFF", true}, {"100", "FF", false},
        {"", "3FFF", true},    {"", "", true},          {"0", "3fff", true},    {"0", "3FfF", true},
        {"0", "00001", false}, {"0", "0FFF", true},     {" 10", "3FFF", false}, {"0", "3FFG", false},
        {"G", "3FFF", false},  {"4000", "3FFF", false}, {"1", "", false},       {"ffff", "ffff", false},
    };
    for (const Case& c : cases) {
        // Start from the other verdict so that both ways are seen.
        setRange(c.valid ? "1" : "0", c.valid ? "0" : "3FFF");
        // Without the opposite verdict first, one left over from the case before could pass for
        // the right answer.
        ASSERT_EQ(form->state.RangeValid.load(), !c.valid);
        setRange(c.begin, c.end);
        EXPECT_EQ(form->state.RangeValid.load(), c.valid) << '"' << c.begin << "\" \"" << c.end << '"';
        EXPECT_EQ(form->Label3.font().colour, c.valid ? colours::black : colours::red)
            << '"' << c.begin << "\" \"" << c.end << '"';
    }
}

TEST_F(MemoryRangeTest, KeysAreNeverFiltered) {
    for (char key : {'G', ' ', '\b', 'z', '\x16'}) {
        // The handler can change the key it is given, so it gets a copy to compare with the
        // original. Even a G, which no valid range holds, goes through; it is the check after the
        // change that judges it.
        char k = key;
        form->Range_Begin.onKeyPress(k);
        EXPECT_EQ(k, key);
        form->Range_End.onKeyPress(k);
        EXPECT_EQ(k, key);
    }
}

TEST_F(MemoryRangeTest, ChangingTheTypeNeitherChecksNorAltersTheRange) {
    // 100 to FF is 256 to 255, so the range is already invalid when the type changes.
    setRange("100", "FF");
    clickLabel();
    EXPECT_FALSE(form->state.RangeValid.load());
    EXPECT_EQ(form->Range_Begin.text(), "100");
    EXPECT_EQ(form->Range_End.text(), "FF");
}

TEST_F(MemoryRangeTest, LabelClicksCycleThroughTheThreeTypes) {
    EXPECT_EQ(form->Label_MemoryType.caption(), "Flash");
    clickLabel();
    expectRow(MemoryType::External);
    clickLabel();
    expectRow(MemoryType::Encryption);
    clickLabel();
    expectRow(MemoryType::Flash);
}

TEST_F(MemoryRangeTest, DoubleClickAdvancesTwice) {
    // The platform delivers a click, then the double click.
    form->Label_MemoryType.onClick();
    form->Label_MemoryType.onDblClick();
    // Each pair of events moves two steps: Flash goes past External to Encryption, and the second
    // pair goes past Flash to External.
    expectRow(MemoryType::Encryption);
    form->Label_MemoryType.onClick();
    form->Label_MemoryType.onDblClick();
    expectRow(MemoryType::External);
}

TEST_F(MemoryRangeTest, RadioItemsSelectTheirTypeFromAnyType) {
    struct Pick {
        MenuItem* item;
        MemoryType type;
    };
    // The order matters, since each pick starts from the type before it. From Flash, the list
    // makes all six changes from one type to another and picks Encryption and External once more
    // while they are current.
    const Pick picks[] = {{&form->External1, MemoryType::External},     {&form->Encryption1, MemoryType::Encryption},
                          {&form->Encryption1, MemoryType::Encryption}, {&form->Flash1, MemoryType::Flash},
                          {&form->Encryption1, MemoryType::Encryption}, {&form->External1, MemoryType::External},
                          {&form->External1, MemoryType::External},     {&form->Flash1, MemoryType::Flash}};
    for (const Pick& p : picks) {
        p.item->onClick();
        SCOPED_TRACE(p.item->name());
        expectRow(p.type);
    }
}

TEST_F(MemoryRangeTest, ChoosingTheCurrentTypeReappliesItsRow) {
    // The port is closed, so the three buttons start disabled.
    ASSERT_FALSE(form->DumpButton.enabled());
    // Flash is already the type, yet the click must switch the buttons on. A handler that returned
    // early when the type stays the same would leave them off.
    form->Flash1.onClick();
    expectRow(MemoryType::Flash);
}

TEST_F(MemoryRangeTest, FixBadChecksumsItemFlipsTheOption) {
    EXPECT_FALSE(form->Fixbadchecksumsonload1.checked());
    EXPECT_FALSE(form->state.FixChecksumsOnLoad.load());
    form->Fixbadchecksumsonload1.onClick();
    EXPECT_TRUE(form->Fixbadchecksumsonload1.checked());
    EXPECT_TRUE(form->state.FixChecksumsOnLoad.load());
    // The second click must take back both the tick and the state, which shows that the item flips
    // the option and does not just set it.
    form->Fixbadchecksumsonload1.onClick();
    EXPECT_FALSE(form->Fixbadchecksumsonload1.checked());
    EXPECT_FALSE(form->state.FixChecksumsOnLoad.load());
}

}  // namespace
}  // namespace qs::test
