// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/UserScrollFilter.h"

void UserScrollFilter::setDevices(const QList<Device>& devices, int ownMaster) {
    m_devices = devices;
    m_own.clear();
    if (ownMaster == 0)
        return;
    m_own.append(ownMaster);
    for (const Device& device : devices) {
        if (device.attachment == ownMaster && device.id != ownMaster)
            m_own.append(device.id);
    }
    // The slaves of the paired keyboard master belong to the program too.
    const QList<int> masters = m_own;
    for (const Device& device : devices) {
        if (!m_own.contains(device.id) && masters.contains(device.attachment))
            m_own.append(device.id);
    }
}

bool UserScrollFilter::isOwn(int deviceId) const {
    return m_own.contains(deviceId);
}

bool UserScrollFilter::isUserWheelPress(int deviceId, int sourceId, int button) const {
    if (button < 4 || button > 7)
        return false;
    return !isOwn(deviceId) && !isOwn(sourceId);
}

bool UserScrollFilter::isUserScrollMotion(int deviceId, int sourceId,
                                          const QList<int>& changedValuators) const {
    if (isOwn(deviceId) || isOwn(sourceId))
        return false;
    // The valuator numbers are those of the device that made the motion; a
    // master's classes change with the slave in use.
    const Device* device = find(sourceId);
    if (!device)
        device = find(deviceId);
    if (!device)
        return false;
    for (const int valuator : changedValuators) {
        if (device->scrollValuators.contains(valuator))
            return true;
    }
    return false;
}

const UserScrollFilter::Device* UserScrollFilter::find(int id) const {
    for (const Device& device : m_devices) {
        if (device.id == id)
            return &device;
    }
    return nullptr;
}
