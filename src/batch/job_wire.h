// The command line's job handed to the open window, on the wire: frames of
// text, each its payload's length in decimal, LF, then the payload. A frame
// carries at most kMaxFrameBytes; a longer payload (a dump's records in a
// result) goes as several, each but the last with "+" after its length. A
// payload is a first line naming its kind ("quillstar-job 1 request",
// "... progress", "... result", "... cancel"), then one "key value" line a
// field, repeated keys in order (messages, registers); backslash, CR and LF
// in a value are written \\, \r and \n. Requests are at most
// kMaxRequestBytes; anything else is refused as malformed, and a payload of
// another format version is refused saying so.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "batch/port_job.h"

namespace qs::wire {

// The first message of a window's answer when it does not hold the port
// (the command line then runs the job itself), and when it is busy.
inline constexpr const char* kWindowNotHolding = "The window does not hold the port.";
inline constexpr const char* kWindowBusy = "The window is busy with another operation.";

inline constexpr std::size_t kMaxFrameBytes = 64 * 1024;
inline constexpr std::size_t kMaxRequestBytes = 64 * 1024;
inline constexpr std::size_t kMaxReplyBytes = 8 * 1024 * 1024;  // a dump's text included

// The payload as one frame, or as several when it is longer than a frame.
std::string frame(std::string_view payload);

struct Taken {
    enum class Status { Incomplete, Frame, Malformed };
    Status status = Status::Incomplete;
    std::string payload;
};
// Takes the first payload off `buffer`, all its frames: Incomplete until
// they have all come; Malformed when a length is not a number of at most
// kMaxFrameBytes or the payload would be longer than `limit`.
Taken takeFrame(std::string& buffer, std::size_t limit);

enum class Kind { Request, Progress, Result, Cancel };
std::optional<Kind> kindOf(std::string_view payload);

// A payload of another format version: what to tell its sender; nothing
// when it is of this version or no payload of this format at all.
std::optional<std::string> otherVersion(std::string_view payload);

std::string encodeRequest(const JobRequest& request);
// Nothing when malformed: `error` says why.
std::optional<JobRequest> decodeRequest(std::string_view payload, std::string& error);
std::string encodeProgress(const JobProgress& progress);
std::optional<JobProgress> decodeProgress(std::string_view payload);
std::string encodeResult(const JobResult& result);
std::optional<JobResult> decodeResult(std::string_view payload);
std::string encodeCancel();

}  // namespace qs::wire
