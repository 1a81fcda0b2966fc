/*
 * Looks up a node's group and the effective user in the system's databases, falling back to the
 * group number or a fixed text.
 */
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/device_access.h"

namespace qs {

std::string deviceGroupName(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    const group* g = ::getgrgid(st.st_gid);
    return g ? g->gr_name : std::to_string(st.st_gid);
}

std::string currentUserName() {
    const passwd* p = ::getpwuid(::geteuid());
    return p ? p->pw_name : "$USER";
}

}  // namespace qs
