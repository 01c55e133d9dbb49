/*
 * Walks the system's interface list and answers true at the first non-loopback interface that is
 * up and running with an IPv4 or IPv6 address; a failed listing counts as not connected.
 */
#include "platform/NetworkState.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace vigilo::platform {

bool internetConnected()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool connected = false;
    for (const ifaddrs* item = list; item && !connected; item = item->ifa_next) {
        if (!item->ifa_addr || (item->ifa_flags & IFF_LOOPBACK))
            continue;
        const bool up = (item->ifa_flags & IFF_UP) && (item->ifa_flags & IFF_RUNNING);
        const int family = item->ifa_addr->sa_family;
        connected = up && (family == AF_INET || family == AF_INET6);
    }
    freeifaddrs(list);
    return connected;
}

} // namespace vigilo::platform
