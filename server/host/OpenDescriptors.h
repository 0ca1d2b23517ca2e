// The descriptors this process has open, as the system lists them.
#pragma once

#include <vector>

// The open descriptors in ascending order, without the one used to list
// them; false (fds empty) when /proc/self/fd cannot be read.
bool OpenDescriptors(std::vector<int>& fds);
