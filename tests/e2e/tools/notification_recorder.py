#!/usr/bin/env python3
"""A desktop notification server for the whole-program tests, on the session
bus: records every notification as one JSON line and, when a file named
"activate" appears beside the record holding a notification id (and, after a
space, one of its action keys), invokes that notification's default action
(or that action) as a person clicking it would.

    notification_recorder.py RECORD_FILE   (prints "ready" once it owns the name)
Ends after ten minutes at the latest.
"""
import json
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = 'org.freedesktop.Notifications'
PATH = '/org/freedesktop/Notifications'


class Recorder(dbus.service.Object):
    def __init__(self, bus, record):
        super().__init__(bus, PATH)
        self.record = record
        self.next_id = 1

    @dbus.service.method(NAME, in_signature='susssasa{sv}i', out_signature='u')
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        nid = int(replaces_id) or self.next_id
        self.next_id = max(self.next_id, nid + 1)
        entry = {'id': nid, 'app_name': str(app_name), 'summary': str(summary), 'body': str(body),
                 'actions': [str(a) for a in actions],
                 'desktop_entry': str(hints.get('desktop-entry', ''))}
        with open(self.record, 'a') as out:
            out.write(json.dumps(entry) + '\n')
        return nid

    @dbus.service.method(NAME, in_signature='u', out_signature='')
    def CloseNotification(self, nid):
        self.NotificationClosed(nid, 3)

    @dbus.service.method(NAME, in_signature='', out_signature='as')
    def GetCapabilities(self):
        return ['body', 'actions']

    @dbus.service.method(NAME, in_signature='', out_signature='ssss')
    def GetServerInformation(self):
        return ('brivane-test-recorder', 'brivane', '1', '1.2')

    @dbus.service.signal(NAME, signature='us')
    def ActionInvoked(self, nid, action):
        pass

    @dbus.service.signal(NAME, signature='uu')
    def NotificationClosed(self, nid, reason):
        pass


def main():
    record = sys.argv[1]
    trigger = os.path.join(os.path.dirname(record), 'activate')
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    recorder = Recorder(bus, record)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)  # owned while this lives
    loop = GLib.MainLoop()

    def poll():
        if os.path.exists(trigger):
            with open(trigger) as f:
                text = f.read().strip()
            os.remove(trigger)
            if text:
                nid, _, action = text.partition(' ')
                recorder.ActionInvoked(int(nid), action or 'default')
        return True

    GLib.timeout_add(100, poll)
    GLib.timeout_add_seconds(600, loop.quit)
    print('ready', flush=True)
    loop.run()
    del name


if __name__ == '__main__':
    main()
