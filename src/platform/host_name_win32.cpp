/*
 * Reads the computer's name; on success size holds its length without the null.
 */
#include <windows.h>

#include "platform/host_name.h"

namespace qs {

std::string hostName() {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    if (!::GetComputerNameA(name, &size)) return {};
    return std::string(name, size);
}

}  // namespace qs
