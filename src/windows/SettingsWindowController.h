// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "windows/SettingsWindow.h"

#include <memory>

// Owns the one settings window: made at the first show(), kept hidden when
// closed, brought to the front by every later show().
class SettingsWindowController final {
public:
    explicit SettingsWindowController(SettingsServices services);
    ~SettingsWindowController();

    void show();
    // None before the first show().
    SettingsWindow* window() const { return m_window.get(); }

private:
    SettingsServices m_services;
    std::unique_ptr<SettingsWindow> m_window;
};
