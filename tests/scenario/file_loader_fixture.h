// A whole window on the simulated chip with its port open, for the load,
// verify and reload scenarios: hex files in the window's folder, the file
// dialog answered by the scripted shell, the terminal's lines as shown.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scenario/answer_forms.h"
#include "scenario/hex_files.h"
#include "support/form_fixture.h"

namespace qs::test {

using namespace std::chrono_literals;

constexpr const char* kTimedOutLine = "Timed out, trying to get loader prompt and continue";
constexpr const char* kEndRecordSent = "\r\n:00000001FF\r\n";

// The window on a chip that answers in `answerForm`.
class FileLoaderWindow : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        chip().setAnswerForm(answerForm);
        ASSERT_TRUE(openPort());
        form->Memo1.observeEdits([this](const Memo::Edit& e) {
            if (e.kind == Memo::Edit::Kind::Append) {
                std::string text = e.text;
                if (text.starts_with("\r\n")) text.erase(0, 2);
                shownLines.push_back(text);
            } else if (e.kind == Memo::Edit::Kind::ReplaceLastLine) {
                shownLines.push_back(e.text);
            }
        });
        chip().clearLog();
    }

    std::string hexFile(const std::string& name, const std::string& text) {
        const std::string path = startFolder + "/" + name;
        writeTextFile(path, text);
        return path;
    }

    // Clicks `trigger` with the dialog answering `path`, then waits for the
    // worker's end and shows what it handed over.
    bool run(Control& trigger, std::optional<std::string> path, std::chrono::milliseconds timeout = 5s) {
        shell.answerFile(std::move(path));
        trigger.onClick();
        return finish(timeout);
    }

    bool finish(std::chrono::milliseconds timeout) { return fileLoaderEnded(timeout); }

    bool load(const std::string& path, std::chrono::milliseconds timeout = 5s) {
        return run(form->LoadButton, path, timeout);
    }

    // Whether the worker's lines are in the terminal, wherever they are.
    bool shows(const std::string& part) const { return terminalText().find(part) != std::string::npos; }

    std::vector<std::string> errorBoxes() const {
        std::vector<std::string> texts;
        for (const auto& box : shell.boxes())
            if (box.kind == BoxKind::Error) texts.push_back(box.text);
        return texts;
    }

    // The window is back where it was: not busy, RELOAD, display on.
    void expectSettled() {
        EXPECT_FALSE(form->state.Busy.load());
        EXPECT_EQ(form->ReloadButton.caption(), "RELOAD");
        EXPECT_TRUE(form->LoadButton.enabled());
        EXPECT_TRUE(form->terminal.router().displayEnabled());
        EXPECT_EQ(form->Form1.cursor(), Cursor::Default);
    }

    bool flashHolds(const std::vector<std::uint8_t>& image, std::size_t base = 0) {
        auto flash = chip().memory(sim::Memory::Flash);
        return std::equal(image.begin(), image.end(), flash.begin() + static_cast<long>(base));
    }

    // Back to a just-powered chip, still answering in `answerForm`.
    void resetChip() {
        chip().resetForTest();
        chip().setAnswerForm(answerForm);
    }

    sim::AnswerForm answerForm;
    std::vector<std::string> shownLines;
};

// Load and verify scenarios run on every answer form the loader's table
// allows (instantiated with RUN_ON_EVERY_ANSWER_FORM).
class FileLoaderScenario : public FileLoaderWindow, public ::testing::WithParamInterface<NamedAnswerForm> {
protected:
    void SetUp() override {
        answerForm = GetParam().second;
        FileLoaderWindow::SetUp();
    }
};

}  // namespace qs::test
