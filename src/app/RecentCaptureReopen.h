// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct RecentCaptureEntry;
class CaptureController;

// Opens `entry` in the editor again, at the place it was taken, with its
// marks editable, after `delaySeconds` (a menu first has to close). A file
// that can no longer be decoded, or a capture already in progress, is said
// in a toast instead.
void reopenRecentCapture(CaptureController& controller, const RecentCaptureEntry& entry,
                         double delaySeconds);
