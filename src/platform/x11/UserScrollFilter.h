// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>

// Tells the user's scrolling from the program's own among the XI2 raw events
// of every input device. The program's events come from its own master
// pointer and that master's slaves (the XTEST slave the server made with it);
// everything else, the core pointer's XTEST slave (xdotool) included, is the
// user's. A raw event names the device it is reported for (deviceid) and the
// one that made it (sourceid). To an XI 2.2 client that selects all devices,
// Xorg sends each raw event twice: for the slave (deviceid = sourceid =
// slave) and for its master (deviceid = master, sourceid = slave); both ids
// are looked at.
class UserScrollFilter final {
public:
    struct Device {
        int id = 0;
        // The master of a slave, or the paired master of a master.
        int attachment = 0;
        // Valuator numbers that carry smooth scrolling (XI2 scroll classes).
        QList<int> scrollValuators;
    };

    // The session's devices, and the id of the program's own master pointer
    // (0 when it has none).
    void setDevices(const QList<Device>& devices, int ownMaster);

    bool isOwn(int deviceId) const;

    // A raw press of a wheel button: 4 and 5 scroll vertically, 6 and 7
    // sideways.
    bool isUserWheelPress(int deviceId, int sourceId, int button) const;
    // Raw motion that changed the given valuators to nonzero values.
    bool isUserScrollMotion(int deviceId, int sourceId, const QList<int>& changedValuators) const;

private:
    const Device* find(int id) const;

    QList<Device> m_devices;
    QList<int> m_own;
};
