// The hand-off's wire format: what goes out comes back the same, every
// malformed request is refused, and random damage never gets past the
// parser as anything but a request it could have been.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "batch/job_wire.h"

namespace qs::wire {
namespace {

// Takes requests and results through encoding, framing and back. encodeRequest and encodeResult
// make a payload of text, frame puts lengths before it, and takeFrame cuts it off the front of a
// buffer, which it changes, before decodeRequest or decodeResult reads it. The sample request
// serves both the round trip and the damage run; its port holds a backslash, a CR and an LF, which
// would break a format of lines if they went out as they are. The other tests write payloads by
// hand to reach what the encoders do not produce.
JobRequest sampleRequest() {
    JobRequest r;
    r.command = JobCommand::Load;
    r.port = "/dev/serial/by-id/usb-FTDI odd\\name\r\n";
    r.baudText = "9600";
    r.memory = MemoryType::External;
    r.file = "build/app.hex";
    r.eraseFirst = r.verifyAfter = true;
    r.writes = {{"P1", "5A"}};
    return r;
}

TEST(JobWire, ARequestAndAResultComeBackAsTheyWent) {
    std::string error;
    const auto back = decodeRequest(encodeRequest(sampleRequest()), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->port, sampleRequest().port);
    EXPECT_EQ(back->command, JobCommand::Load);
    EXPECT_EQ(back->memory, MemoryType::External);
    EXPECT_TRUE(back->eraseFirst && back->verifyAfter);
    ASSERT_EQ(back->writes.size(), 1u);
    EXPECT_EQ(back->writes[0].value, "5A");

    JobResult result;
    result.verdict = JobVerdict::Refused;
    // The CR LF inside the first message must come back as part of it, not split it into two
    // messages.
    result.messages = {"line one\r\nline two", "second"};
    result.registers = {{"LB", "FF"}};
    result.output = ":00000001FF\r\n";
    const auto got = decodeResult(encodeResult(result));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->verdict, JobVerdict::Refused);
    EXPECT_EQ(got->messages, result.messages);
    EXPECT_EQ(got->output, result.output);
    EXPECT_EQ(got->registers[0].name, "LB");
}

TEST(JobWire, FramesAreTakenWholeAndBadLengthsRefused) {
    struct Case {
        const char* name;
        std::string bytes;
        Taken::Status status;
    };
    // A length is decimal digits up to an LF, and a + before that LF says that the payload goes on
    // in another frame. "5\nab" has two of its five bytes and can still be completed, while eleven
    // digits are refused before any LF has come. The cases over a limit are refused on their
    // length alone, with no payload bytes behind it.
    const Case cases[] = {
        {"whole", frame("abc"), Taken::Status::Frame},
        {"half a payload", "5\nab", Taken::Status::Incomplete},
        {"no length yet", "12", Taken::Status::Incomplete},
        {"length not a number", "1x\nabc", Taken::Status::Malformed},
        {"empty length", "\nabc", Taken::Status::Malformed},
        {"over the limit", std::to_string(kMaxRequestBytes + 1) + "\n", Taken::Status::Malformed},
        {"a length too long to be one", "12345678901", Taken::Status::Malformed},
        {"negative", "-3\nabc", Taken::Status::Malformed},
        {"a payload in two frames", "3+\nabc2\nde", Taken::Status::Frame},
        {"its second frame still coming", "3+\nabc2\nd", Taken::Status::Incomplete},
        {"its second length still coming", "3+\nabc", Taken::Status::Incomplete},
        {"a frame longer than a frame may be", std::to_string(kMaxFrameBytes + 1) + "+\n", Taken::Status::Malformed},
        {"frames that add up to more than the limit",
         std::to_string(kMaxFrameBytes) + "+\n" + std::string(kMaxFrameBytes, 'a') + "1\n", Taken::Status::Malformed},
        {"a mark that is not +", "3-\nabc", Taken::Status::Malformed},
        {"an empty piece with more to come", "0+\n0+\n0+\n", Taken::Status::Malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // takeFrame takes what it reads out of its buffer, so it gets a copy of the constant case.
        std::string buffer = c.bytes;
        EXPECT_EQ(takeFrame(buffer, kMaxRequestBytes).status, c.status);
    }
    // The pieces "abc" and "de" are joined into one payload. The "1\nf" after them belongs to the
    // next payload and must stay in the buffer for the next call.
    std::string two = "3+\nabc2\nde1\nf";
    EXPECT_EQ(takeFrame(two, kMaxRequestBytes).payload, "abcde");
    EXPECT_EQ(two, "1\nf");
}

// A dump's records are longer than a frame: they go as several and come
// back as one payload, whole.
TEST(JobWire, ALongResultGoesAsSeveralFramesAndComesBackWhole) {
    JobResult result;
    // The number in each record differs, so a piece lost or put back in the wrong order changes
    // the output.
    for (int i = 0; result.output.size() < 3 * kMaxFrameBytes; ++i)
        result.output += ":20" + std::to_string(100000 + i) + "00FFFFFFFFFFFFFFFFFFFFFFFF\r\n";
    const std::string bytes = frame(encodeResult(result));
    EXPECT_GT(bytes.size(), 3 * kMaxFrameBytes);
    // Arriving a piece at a time, as the socket gives it.
    std::string buffer;
    Taken taken;
    // The buffer grows by 4096 bytes a round, with a shorter last piece. The loop needs a fresh
    // Taken whose status is not Frame, or it would not run at all.
    for (std::size_t at = 0; at < bytes.size() && taken.status != Taken::Status::Frame; at += 4096) {
        buffer += bytes.substr(at, 4096);
        taken = takeFrame(buffer, kMaxReplyBytes);
        // A cut can fall inside a payload or a length. Either way the rest is still to come, so
        // the answer has to be Incomplete.
        ASSERT_NE(taken.status, Taken::Status::Malformed);
    }
    ASSERT_EQ(taken.status, Taken::Status::Frame);
    EXPECT_TRUE(buffer.empty());
    const auto back = decodeResult(taken.payload);
    ASSERT_TRUE(back);
    // Compared inside EXPECT_TRUE, so that a failure does not print both long texts.
    EXPECT_TRUE(back->output == result.output);
}

TEST(JobWire, AnotherVersionIsToldApart) {
    EXPECT_FALSE(otherVersion(encodeCancel()));
    // Text without the header is not another version: it yields nothing here and is left to be
    // refused as malformed.
    EXPECT_FALSE(otherVersion("garbage"));
    const auto other = otherVersion("quillstar-job 2 request\ncommand reset\n");
    ASSERT_TRUE(other);
    EXPECT_NE(other->find("format 2"), std::string::npos) << *other;
    std::string error;
    EXPECT_FALSE(decodeRequest("quillstar-job 2 request\ncommand reset\nport ttyUSB0\n", error));
    // The decoder gives the same message as otherVersion, so the reason does not depend on which
    // of the two met the payload first.
    EXPECT_EQ(error, *other);
}

TEST(JobWire, MalformedRequestsAreRefused) {
    const std::string header = "quillstar-job 1 request\n";
    const std::string good = "command reset\nport ttyUSB0\n";
    // Each payload goes straight to decodeRequest without a frame, so even the one that is too
    // long has to be refused by the decoder itself.
    const std::pair<const char*, std::string> cases[] = {
        {"no header", good},
        {"another version", "quillstar-job 2 request\n" + good},
        {"a result, not a request", "quillstar-job 1 result\n" + good},
        {"no command", header + "port ttyUSB0\n"},
        {"no port", header + "command reset\n"},
        {"unknown command", header + "command format-disk\nport ttyUSB0\n"},
        {"unknown field", header + good + "colour red\n"},
        {"a line without a value", header + good + "erase\n"},
        {"a flag that is no flag", header + good + "erase yes\n"},
        {"a rate not in the list", header + good + "baud 12345\n"},
        {"a bad escape", header + good + "file a\\qb\n"},
        {"no LF at the end", header + "command reset\nport ttyUSB0"},
        {"a register write without =", header + good + "write P1\n"},
        {"too long", header + good + "file " + std::string(kMaxRequestBytes, 'a') + "\n"},
    };
    for (const auto& [name, payload] : cases) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(decodeRequest(payload, error));
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    // The lines that most cases build on are accepted by themselves, so those refusals come from
    // what each case added or changed.
    EXPECT_TRUE(decodeRequest(header + good, error)) << error;
}

// A short fuzz run: damaged frames are taken or refused, never more.
TEST(JobWire, DamagedRequestsNeverGetPastTheParser) {
    // The fixed seed gives the same damage on each run, so a failure can be repeated.
    std::mt19937 random(52);
    const std::string whole = frame(encodeRequest(sampleRequest()));
    for (int run = 0; run < 20000; ++run) {
        std::string bytes = whole;
        const int changes = 1 + static_cast<int>(random() % 8);
        // An erase can leave nothing, and the remainder by a size of zero below would be
        // undefined; hence the check for an empty string.
        for (int i = 0; i < changes && !bytes.empty(); ++i) {
            const std::size_t at = random() % bytes.size();
            switch (random() % 3) {
                case 0:
                    bytes[at] = static_cast<char>(random());
                    break;
                case 1:
                    // Takes out 1 to 16 bytes, or fewer where the string ends sooner.
                    bytes.erase(at, 1 + random() % 16);
                    break;
                default:
                    bytes.insert(at, 1, static_cast<char>(random()));
                    break;
            }
        }
        // Damage to a length can leave bytes behind the frame taken, and the next round reads them
        // as a new length. The loop ends at the first Incomplete or Malformed.
        for (;;) {
            Taken taken = takeFrame(bytes, kMaxRequestBytes);
            if (taken.status != Taken::Status::Frame) break;
            std::string error;
            // Damage within a value, such as a changed letter in the file name, can leave a
            // well-formed request, so acceptance is no failure. A port is required, though, so an
            // accepted request must still have one.
            if (const auto request = decodeRequest(taken.payload, error)) {
                EXPECT_FALSE(request->port.empty());
            } else {
                EXPECT_FALSE(error.empty());
            }
        }
    }
}

}  // namespace
}  // namespace qs::wire
