"""The true frame times of a file and the landing rules checked against them."""

import bisect

# A reported time names a frame when it is this close to the frame's own time
# (players print a handful of decimals; frames here are 40 ms apart).
MATCH_TOLERANCE = 0.0015
# Targets that equal a frame time within this margin count as that frame's time.
TARGET_EPSILON = 1e-6


class FrameTimes:
    """Sorted presentation times of every video frame of one file."""

    def __init__(self, times):
        self.times = sorted(times)
        if not self.times:
            raise ValueError("no video frames")

    def __len__(self):
        return len(self.times)

    def index_of(self, pts):
        """The index of the frame that `pts` names, or None when it names none."""
        i = bisect.bisect_left(self.times, pts)
        for j in (i - 1, i):
            if 0 <= j < len(self.times) and abs(self.times[j] - pts) <= MATCH_TOLERANCE:
                return j
        return None

    def shown_at(self, target):
        """The frame on screen at `target`: the last one whose time is at or before it."""
        i = bisect.bisect_right(self.times, target + TARGET_EPSILON) - 1
        return max(i, 0)

    def first_from(self, target, slack=0.0):
        """The first frame whose time is at or after `target - slack`."""
        i = bisect.bisect_left(self.times, target - slack - TARGET_EPSILON)
        return min(i, len(self.times) - 1)

    def neighbour(self, index, direction):
        """The next (+1) or previous (-1) frame, staying on the first or last one."""
        return min(max(index + direction, 0), len(self.times) - 1)
