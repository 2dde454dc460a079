// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// Why `text` cannot be the upload service's address, or nothing when it can.
// Every request carries this computer's device key, so the address has to be
// https://; plain http:// is allowed only for a service on this same computer.
// An empty text is accepted: it stands for the built-in service.
std::optional<QString> serviceAddressProblem(const QString& text);
