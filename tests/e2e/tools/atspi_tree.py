#!/usr/bin/python3
"""Prints what a screen reader sees of the desktop's applications, as JSON:
[{"app": name, "nodes": [[role, name], ...]}, ...], each application's tree
read to a bounded depth and size. Used by the whole-program tests."""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

MAX_NODES = 5000
MAX_DEPTH = 40


def walk(node, depth, out):
    if node is None or depth > MAX_DEPTH or len(out) >= MAX_NODES:
        return
    try:
        out.append([node.get_role_name(), node.get_name() or ""])
        for i in range(node.get_child_count()):
            walk(node.get_child_at_index(i), depth + 1, out)
    except Exception:  # a node gone meanwhile
        pass


def main():
    desktop = Atspi.get_desktop(0)
    apps = []
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None:
            continue
        nodes = []
        walk(app, 0, nodes)
        apps.append({"app": app.get_name() or "", "nodes": nodes[1:]})
    json.dump(apps, sys.stdout)


main()
