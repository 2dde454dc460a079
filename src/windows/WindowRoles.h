// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Qt describes a top-level QWidget to assistive technology as a client area
// (a "filler" on AT-SPI): only QDialog, QMainWindow and QMessageBox bring a
// window's role of their own. Screen readers announce a window by that role,
// so once this is installed every plain top-level window of the program reads
// as a frame. Install it after the QApplication is made and before the
// windows are: Qt keeps the first answer for each widget.
void installWindowRoles();
