// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImageObjects.h"

#include <unistd.h>

// Collects an opened image into one string and closes its descriptor, whether or not every byte
// arrived; a file that ends before its recorded size gives nothing, never a shorter string.
std::optional<std::string> ImageObjects::readAll(Opened opened) {
    if (opened.outcome != Opened::Outcome::found)
        return std::nullopt;
    std::string bytes(opened.size, '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(opened.fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    ::close(opened.fd);
    if (done != bytes.size())
        return std::nullopt;
    return bytes;
}
