"""What the AT-SPI tests look for in the tree a screen reader sees."""
import time

import pyatspi


def windows_named(title):
    for app in pyatspi.Registry.getDesktop(0):
        if app is None:
            continue
        for window in app:
            if window is not None and window.name == title:
                yield window


def wait_for_windows(title, seconds=10):
    """The windows of that title, once at least one is on the bus or the time is up."""
    deadline = time.monotonic() + seconds
    while True:
        found = list(windows_named(title))
        if found or time.monotonic() > deadline:
            return found
        time.sleep(0.1)


def descendants(node, role):
    """Every node below node with that role, in the tree's order."""
    for child in node:
        if child is None:
            continue
        if child.getRole() == role:
            yield child
        yield from descendants(child, role)


def buttons(node):
    return descendants(node, pyatspi.ROLE_PUSH_BUTTON)
