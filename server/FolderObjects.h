// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ImageObjects.h"

#include <filesystem>

// Images as files "images/<id>.png" of a data folder, which it makes (0700)
// when missing.
class FolderObjects final : public ImageObjects {
public:
    // Throws std::runtime_error when the folder cannot be made or restricted.
    explicit FolderObjects(std::filesystem::path dataDir);

    bool put(const std::string& id, const std::string& bytes) override;
    bool remove(const std::string& id) override;
    Opened open(const std::string& id) override;

private:
    std::filesystem::path path(const std::string& id) const;

    std::filesystem::path m_dataDir;
};
