#!/usr/bin/env python3
"""The desktop's settings portal for the whole-program tests, on the session
bus: answers org.freedesktop.appearance color-scheme with the number given
(0 no preference, 1 prefer dark, 2 prefer light) and nothing else.

    appearance_portal.py SCHEME   (prints "ready" once it owns the name)
Ends after ten minutes at the latest.
"""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = 'org.freedesktop.portal.Desktop'
PATH = '/org/freedesktop/portal/desktop'
SETTINGS = 'org.freedesktop.portal.Settings'


class Portal(dbus.service.Object):
    def __init__(self, bus, scheme):
        super().__init__(bus, PATH)
        self.scheme = scheme

    def value(self, namespace, key, level):
        if namespace == 'org.freedesktop.appearance' and key == 'color-scheme':
            return dbus.UInt32(self.scheme, variant_level=level)
        raise dbus.exceptions.DBusException('no such setting', name='org.freedesktop.portal.Error.NotFound')

    # As the portal answers it: the value inside one more variant.
    @dbus.service.method(SETTINGS, in_signature='ss', out_signature='v')
    def Read(self, namespace, key):
        return self.value(namespace, key, 2)

    @dbus.service.method(SETTINGS, in_signature='ss', out_signature='v')
    def ReadOne(self, namespace, key):
        return self.value(namespace, key, 1)

    @dbus.service.method(SETTINGS, in_signature='as', out_signature='a{sa{sv}}')
    def ReadAll(self, namespaces):
        return {'org.freedesktop.appearance': {'color-scheme': dbus.UInt32(self.scheme)}}


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus)
    portal = Portal(bus, int(sys.argv[1]))
    loop = GLib.MainLoop()
    GLib.timeout_add_seconds(600, loop.quit)
    print('ready', flush=True)
    loop.run()
    del name, portal


main()
