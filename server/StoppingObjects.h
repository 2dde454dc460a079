// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ImageObjects.h"

#include <csignal>
#include <memory>

// A fault point for tests of instances killed mid-upload: each image's bytes
// are stored, then the whole process stops itself (SIGSTOP) before the image
// is committed, so that a test can SIGKILL it at exactly that moment. Only
// ever put in place when TAVIK_UPLOAD_TEST_STOP_AFTER_PUT is set.
class StoppingObjects final : public ImageObjects {
public:
    explicit StoppingObjects(std::unique_ptr<ImageObjects> objects)
        : m_objects(std::move(objects)) {}

    bool put(const std::string& id, const std::string& bytes) override {
        const bool stored = m_objects->put(id, bytes);
        if (stored)
            std::raise(SIGSTOP);
        return stored;
    }
    bool remove(const std::string& id) override { return m_objects->remove(id); }
    Opened open(const std::string& id) override { return m_objects->open(id); }
    void checkReachable() override { m_objects->checkReachable(); }

private:
    std::unique_ptr<ImageObjects> m_objects;
};
