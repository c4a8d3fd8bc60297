"""What the X server shows, read through Xlib (ctypes, no module beyond Python's own): a
process's window and the moment its first picture reaches the screen."""

import ctypes
import ctypes.util
import os
import time

from .channel import BenchError

# A row across a window's middle holding at least this many colours shows a picture: the
# players' backgrounds are one flat colour (black), an unpainted window shows the root's
# one or two, while the middle row of testsrc2's first frame crosses bars, a gradient and
# lettering (17 colours at 4K, more at smaller sizes).
PICTURE_COLOURS = 8
POLL_INTERVAL = 0.01

_ALL_PLANES = ctypes.c_ulong(-1).value
_Z_PIXMAP = 2
_IS_VIEWABLE = 2
_XA_CARDINAL = 6
_XA_WINDOW = 33


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)),
                ("get_pixel", ctypes.c_void_p), ("put_pixel", ctypes.c_void_p),
                ("sub_image", ctypes.c_void_p), ("add_pixel", ctypes.c_void_p)]


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                ("depth", ctypes.c_int), ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong),
                ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
                ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
                ("screen", ctypes.c_void_p)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


def _load_xlib():
    name = ctypes.util.find_library("X11")
    if not name:
        raise BenchError("libX11 is not installed")
    lib = ctypes.CDLL(name)
    ulong, ulong_p = ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)
    int_p = ctypes.POINTER(ctypes.c_int)
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    lib.XDefaultRootWindow.restype = ulong
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XDisplayWidth.argtypes = lib.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lib.XInternAtom.restype = ulong
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XGetWindowProperty.argtypes = [ctypes.c_void_p, ulong, ulong, ctypes.c_long,
                                       ctypes.c_long, ctypes.c_int, ulong, ulong_p, int_p,
                                       ulong_p, ulong_p, ctypes.POINTER(ctypes.c_void_p)]
    lib.XFree.argtypes = [ctypes.c_void_p]
    lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ulong,
                                         ctypes.POINTER(_XWindowAttributes)]
    lib.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ulong, ulong, ctypes.c_int,
                                          ctypes.c_int, int_p, int_p, ulong_p]
    lib.XGetImage.restype = ctypes.POINTER(_XImage)
    lib.XGetImage.argtypes = [ctypes.c_void_p, ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ulong, ctypes.c_int]
    lib.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
    return lib


class Screen:
    """One connection to $DISPLAY. A window that goes away between two requests makes the
    request fail (answered as "not there yet"), not the harness."""

    def __init__(self):
        self._x = _load_xlib()
        # Xlib's default handler ends the process on any error.
        self._on_error = _ERROR_HANDLER(lambda display, event: 0)
        self._x.XSetErrorHandler(self._on_error)
        self._display = self._x.XOpenDisplay(os.environb.get(b"DISPLAY"))
        if not self._display:
            raise BenchError(f"cannot open the X display {os.environ.get('DISPLAY')!r}")
        self._root = self._x.XDefaultRootWindow(self._display)
        self._size = (self._x.XDisplayWidth(self._display, 0),
                      self._x.XDisplayHeight(self._display, 0))
        self._clients = self._x.XInternAtom(self._display, b"_NET_CLIENT_LIST", False)
        self._pid = self._x.XInternAtom(self._display, b"_NET_WM_PID", False)

    def close(self):
        self._x.XCloseDisplay(self._display)

    def first_picture(self, child, launched, timeout):
        """(seconds from `launched` to the first poll that saw a picture in the child's
        window, that window's id). Polls every POLL_INTERVAL seconds."""
        deadline = launched + timeout
        window = None
        while time.perf_counter() < deadline:
            if child.proc.poll() is not None:
                raise child.failure(f"{child.name} ended before it showed a picture")
            window = window or self._window_of(child.proc.pid)
            if window and self._shows_picture(window):
                return time.perf_counter() - launched, window
            time.sleep(POLL_INTERVAL)
        raise child.failure(f"{child.name} showed no picture within {timeout:g} s"
                            + ("" if window else " (nor a window)"))

    @property
    def size(self):
        """(width, height) of the screen."""
        return self._size

    def windows_of(self, pid):
        """The managed windows whose _NET_WM_PID is `pid`, viewable or not."""
        return [window for window in self._property(self._root, self._clients, _XA_WINDOW)
                if pid in self._property(window, self._pid, _XA_CARDINAL)]

    def _window_of(self, pid):
        """The first managed window whose _NET_WM_PID is `pid`, or None."""
        windows = self.windows_of(pid)
        return windows[0] if windows else None

    def geometry(self, window):
        """(left, top, width, height, viewable) of the window's client area on the screen,
        or None when it is gone."""
        attributes = _XWindowAttributes()
        if not self._x.XGetWindowAttributes(self._display, window, ctypes.byref(attributes)):
            return None
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        if not self._x.XTranslateCoordinates(self._display, window, self._root, 0, 0,
                                             ctypes.byref(x), ctypes.byref(y),
                                             ctypes.byref(child)):
            return None
        return (x.value, y.value, attributes.width, attributes.height,
                attributes.map_state == _IS_VIEWABLE)

    def grab(self, left, top, width, height):
        """The screen's pixels in the rectangle as packed RGB bytes, row after row."""
        image = self._x.XGetImage(self._display, self._root, left, top, width, height,
                                  _ALL_PLANES, _Z_PIXMAP)
        if not image:
            raise BenchError(f"cannot read {width}x{height} at {left},{top} off the screen")
        try:
            contents = image.contents
            if contents.bits_per_pixel != 32:
                raise BenchError(f"the screen has {contents.bits_per_pixel} bits per pixel; "
                                 "only 32 are read")
            stride = contents.bytes_per_line
            raw = ctypes.string_at(contents.data, stride * height)
        finally:
            image.contents.destroy_image(ctypes.cast(image, ctypes.c_void_p))
        rgb = bytearray(width * height * 3)
        for row in range(height):
            line = raw[row * stride:row * stride + width * 4]
            # Little-endian 24-bit TrueColor: blue, green, red, pad.
            out = rgb[row * width * 3:(row + 1) * width * 3]
            out[0::3], out[1::3], out[2::3] = line[2::4], line[1::4], line[0::4]
            rgb[row * width * 3:(row + 1) * width * 3] = out
        return bytes(rgb)

    def _property(self, window, atom, kind):
        kind_found, format_found = ctypes.c_ulong(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        status = self._x.XGetWindowProperty(self._display, window, atom, 0, 4096, False, kind,
                                            ctypes.byref(kind_found), ctypes.byref(format_found),
                                            ctypes.byref(count), ctypes.byref(after),
                                            ctypes.byref(data))
        if status != 0 or not data:
            return []
        try:
            # Xlib hands 32-bit items over as longs.
            if format_found.value != 32:
                return []
            return list(ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[:count.value])
        finally:
            self._x.XFree(data)

    def _shows_picture(self, window):
        """Whether the row across the middle of `window`, as the screen shows it (read from
        the root window, so whatever covers it counts), holds a picture."""
        attributes = _XWindowAttributes()
        if not self._x.XGetWindowAttributes(self._display, window, ctypes.byref(attributes)):
            return False
        if attributes.map_state != _IS_VIEWABLE:
            return False
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        if not self._x.XTranslateCoordinates(self._display, window, self._root, 0, 0,
                                             ctypes.byref(x), ctypes.byref(y),
                                             ctypes.byref(child)):
            return False
        row = y.value + attributes.height // 2
        left, right = max(x.value, 0), min(x.value + attributes.width, self._size[0])
        if not 0 <= row < self._size[1] or right <= left:
            return False
        return len(self._colours(left, row, right - left)) >= PICTURE_COLOURS

    def _colours(self, left, row, width):
        image = self._x.XGetImage(self._display, self._root, left, row, width, 1, _ALL_PLANES,
                                  _Z_PIXMAP)
        if not image:
            return set()
        try:
            if image.contents.bits_per_pixel != 32:
                raise BenchError(f"the screen has {image.contents.bits_per_pixel} bits per "
                                 "pixel; only 32 are read")
            pixels = ctypes.string_at(image.contents.data, width * 4)
            return {pixels[i:i + 3] for i in range(0, len(pixels), 4)}
        finally:
            image.contents.destroy_image(ctypes.cast(image, ctypes.c_void_p))
