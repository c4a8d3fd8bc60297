"""Players showing a file in a window of a chosen size, and what the screen then shows of
their picture: the grab that the picture figures compare with references."""

import subprocess
import time

from . import desktop
from .channel import BenchError
from .picture import BLACK_LIMIT, Picture, picture_area
from .process import Child

STILL_TIMEOUT = 60.0
# A moving picture is grabbed this long after it first shows, past any start-up hiccup.
MOVING_GRAB_S = 2.0


def grab(screen, left, top, width, height):
    return Picture(width, height, screen.grab(left, top, width, height))


def steady_grab(screen, rectangle, child, timeout=STILL_TIMEOUT):
    """The rectangle once it shows something other than black and has stayed the same over
    two looks 0.4 s apart: a still picture, drawn at its final size."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        if child.proc.poll() is not None:
            raise child.failure(f"{child.name} ended before its picture settled")
        now = grab(screen, *rectangle)
        if last is not None and now.rgb == last.rgb and max(now.rgb) > BLACK_LIMIT:
            return now
        last = now
        time.sleep(0.4)
    raise child.failure(f"{child.name}'s picture did not settle within {timeout:g} s")


def cropped(panel_grab):
    """The picture inside a grab of the panel, with the black bars around it cut off."""
    return panel_grab.crop(*picture_area(panel_grab))


class TarnviewShow:
    """The whole player on one video surface (TARNVIEW_VIDEO_OUTPUT)."""

    def __init__(self, executable, output):
        self.name = f"tarnview {output}"
        self.player = desktop.Tarnview(executable, self.name, {"TARNVIEW_VIDEO_OUTPUT": output})

    def calibrate(self, path, video_height, screen, warn):
        self.player.calibrate(path, video_height, screen, warn)

    def show(self, path, size, screen, moving=False):
        """The picture of `path` on screen with the window at `size` ("natural", "x2", or a
        picture panel's (width, height))."""
        child, window, home = self.player.start(path, screen)
        try:
            self.player.resize(child, window, size, screen)
            panel = self.player.panel(window, screen)
            if moving:
                time.sleep(MOVING_GRAB_S)
                return cropped(grab(screen, *panel))
            return cropped(steady_grab(screen, panel, child))
        finally:
            child.kill()
            home.cleanup()


class MpvShow:
    """mpv with the given options, its window at the same sizes: natural, X 2
    (--window-scale=2) or the given size (--geometry)."""

    def __init__(self, executable, name, options):
        self.executable = executable
        self.name = name
        self.options = list(options)

    def calibrate(self, path, video_height, screen, warn):
        pass

    def show(self, path, size, screen, moving=False):
        command = [self.executable, "--no-config", "--really-quiet", "--ao=null",
                   "--osd-level=0", *self.options]
        if size == "x2":
            command.append("--window-scale=2")
        elif isinstance(size, tuple):
            command.append(f"--geometry={size[0]}x{size[1]}")
        if not moving:
            command.append("--pause")
        child = Child(self.name, [*command, path], stdin=subprocess.DEVNULL,
                      stdout=subprocess.DEVNULL)
        try:
            launched = time.perf_counter()
            window = self._window(child, screen, launched)
            left, top, width, height, _ = desktop.settled_geometry(screen, window)
            if moving:
                screen.first_picture(child, launched, desktop.PICTURE_TIMEOUT)
                time.sleep(MOVING_GRAB_S)
                return cropped(grab(screen, left, top, width, height))
            return cropped(steady_grab(screen, (left, top, width, height), child))
        finally:
            child.kill()

    @staticmethod
    def _window(child, screen, launched):
        while time.perf_counter() - launched < desktop.PICTURE_TIMEOUT:
            if child.proc.poll() is not None:
                raise child.failure(f"{child.name} ended before it showed a window")
            shown = desktop.viewable_windows(screen, child.proc.pid)
            if shown:
                return shown[0]
            time.sleep(0.05)
        raise BenchError(f"{child.name} showed no window")
