/*
 * Raises the soft open-file limit to the hard limit, and works out a descriptor budget from the
 * soft limit in force.
 */
#include "platform/OpenFileLimit.h"

#include <algorithm>

#include <sys/resource.h>

namespace OpenFileLimit {

void raise()
{
    rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        (void)::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int share(int wanted)
{
    const int most = std::max(wanted, 2);
    rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return most;
    // An eighth of the soft limit, kept between 2 and `most`: a soft limit of 1024 gives 128,
    // which becomes 64 when `wanted` is 64.
    return static_cast<int>(std::clamp<rlim_t>(limit.rlim_cur / 8, 2, static_cast<rlim_t>(most)));
}

} // namespace OpenFileLimit
