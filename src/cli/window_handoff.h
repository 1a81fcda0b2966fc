// The command line's job handed to a Quillstar window that holds the port
// (app/job_server.h is the window's end; batch/job_wire.h the format). The
// window runs it through its own handlers; its progress goes to the hooks
// and its verdict is the job's. Ctrl+C (the hooks' cancel flag) asks the
// window to cancel, as CANCEL does, and the window's verdict still ends it.
#pragma once

#include <optional>

#include "batch/port_job.h"

namespace qs::cli {

// Nothing when no window holds the port: the caller runs the job itself.
std::optional<JobResult> runThroughWindow(const JobRequest& request, const JobHooks& hooks);

}  // namespace qs::cli
