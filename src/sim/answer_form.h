// The forms of the loader's answers that its command table leaves open. A
// host must serve a loader that answers in any of them, so the simulated chip
// can give each, and tests run on every one rather than on one loader.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qs::sim {

// How the file's end record (type 01), which ends load or verify mode, is
// answered. A refusal letter is still answered with the letter alone.
enum class EndRecordAnswer {
    LetterThenPrompt,  // "G\r\n>": the record's letter, then the mode's end
    PromptAlone,       // "\r\n>": the prompt that ends the mode, no letter
    BarePrompt,        // ">": the prompt, no line end before it
};

struct AnswerForm {
    EndRecordAnswer endRecord = EndRecordAnswer::LetterThenPrompt;
    // Whether a command answer's last line ends with CR LF before the prompt
    // ("CRC16 = 1A2B\r\n>") or the prompt follows its text ("CRC16 = 1A2B>");
    // an answer with no text is then the prompt alone. Dump records keep
    // their own line ends.
    bool lineEndBeforePrompt = true;
    // A line of the loader's own words before the prompt of every answer
    // that carries nothing else: the empty command line, a register write,
    // 0x03, and the mode's end after an end record's letter.
    std::string textBeforePrompt{};
};

// One form of each kind the table allows, named, for tests that run on all.
inline std::vector<std::pair<std::string, AnswerForm>> everyAnswerForm() {
    return {
        {"LetterThenPrompt", {}},
        {"PromptAloneWithWordsBeforePrompts", {EndRecordAnswer::PromptAlone, true, "Ready"}},
        {"BarePromptWithoutLineEnds", {EndRecordAnswer::BarePrompt, false, ""}},
    };
}

}  // namespace qs::sim
