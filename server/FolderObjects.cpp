// SPDX-License-Identifier: GPL-3.0-or-later
#include "FolderObjects.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace {

// Writes all of `bytes` to a new file readable by the owner only, and syncs it.
bool writeSynced(const std::filesystem::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    const bool synced = done == bytes.size() && ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

// A rename is only durable once the folder that holds the name is synced.
bool syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

FolderObjects::FolderObjects(std::filesystem::path dataDir) : m_dataDir(std::move(dataDir)) {
    std::error_code error;
    std::filesystem::create_directories(m_dataDir / "images", error);
    if (error)
        throw std::runtime_error("cannot create " + (m_dataDir / "images").string() + ": " +
                                 error.message());
    // Keys' hashes and other people's images: for the service's user alone.
    for (const auto& folder : {m_dataDir, m_dataDir / "images"}) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, error);
        if (error)
            throw std::runtime_error("cannot restrict " + folder.string() + ": " + error.message());
    }
}

bool FolderObjects::put(const std::string& id, const std::string& bytes) {
    // Written beside its final name, synced, renamed and the folder synced:
    // a crash at any point leaves at worst a file nobody links to, never a
    // whole name over half a file.
    const std::filesystem::path target = path(id);
    std::filesystem::path partial = target;
    partial += ".partial";
    bool stored = writeSynced(partial, bytes);
    std::error_code error;
    if (stored)
        std::filesystem::rename(partial, target, error);
    stored = stored && !error && syncFolder(target.parent_path());
    if (!stored) {
        std::filesystem::remove(partial, error);
        std::filesystem::remove(target, error);
    }
    return stored;
}

bool FolderObjects::remove(const std::string& id) {
    std::error_code error;
    std::filesystem::remove(path(id), error);
    return !error;
}

ImageObjects::Opened FolderObjects::open(const std::string& id) {
    const int fd = ::open(path(id).c_str(), O_RDONLY | O_CLOEXEC);
    // Out of file descriptors (EMFILE) or a folder made unreadable: the image
    // exists, and a cache must not remember it as gone.
    if (fd < 0)
        return {errno == ENOENT ? Opened::Outcome::missing : Opened::Outcome::unavailable};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return {Opened::Outcome::unavailable};
    }
    return {Opened::Outcome::found, fd, std::uint64_t(info.st_size)};
}

std::filesystem::path FolderObjects::path(const std::string& id) const {
    return m_dataDir / "images" / (id + ".png");
}
