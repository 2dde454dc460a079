#pragma once

// What the user is told when the system does not allow this program to
// record the screen. X11 never refuses; other platforms will say where the
// permission is given.
void handleScreenRecordingDenied();
