"""The figures: what each player is made to do, how long it took and where it landed."""

import random
import statistics
import time
from dataclasses import dataclass, field
from typing import Callable

from .channel import NotTaken

# Goals for tarnview / mpv; a figure not listed aims at 1.0.
GOALS = {"seek50_ms": 0.1, "backstep_ms": 0.1, "step_ms": 0.25, "seekbar_ms": 0.3,
         "seek50_ms_mpg": 0.25, "backstep_ms_mpg": 0.25, "step_ms_mpg": 0.25,
         "seek50_ms_ts": 0.25, "backstep_ms_ts": 0.25, "step_ms_ts": 0.25,
         "backstep_ms_4k": 0.1, "scrub_ms": 0.7, "seekplay_ms": 0.5}


@dataclass(frozen=True)
class Operation:
    kind: str  # "seek", "step" or "backstep"
    target: float = 0.0

    def __str__(self):
        return f"seek {self.target:.3f}" if self.kind == "seek" else self.kind


@dataclass(frozen=True)
class ControlFigure:
    """Commands sent to a player that holds `media` open at `start`, paused or playing."""
    name: str
    media: str
    start: float
    paused: bool
    operations: Callable[[int, random.Random], list]  # (count, seeded rng) -> [Operation]
    timed_from: int = 0  # commands of each round before this one are not timed


def _seeks_from(start, spacing):
    return lambda count, rng: [Operation("seek", round(start + spacing * (k + 1), 6))
                               for k in range(count)]


def _repeat(kind):
    return lambda count, rng: [Operation(kind)] * count


def _random_seeks(low, high):
    return lambda count, rng: [Operation("seek", round(rng.uniform(low, high), 3))
                               for _ in range(count)]


# Keyframes of the 1080p file are at 0, 10 and 20 s: 14 s is in the middle of a GOP.
CONTROL_FIGURES = (
    ControlFigure("seek50_ms", "hd", 14.0, True, _seeks_from(14.0, 0.05)),
    ControlFigure("backstep_ms", "hd", 14.0, True, _repeat("backstep")),
    ControlFigure("step_ms", "hd", 14.0, True, _repeat("step")),
    ControlFigure("seekbar_ms", "hd", 14.0, False, _seeks_from(14.0, 0.1)),
    ControlFigure("seekplay_ms", "hd", 2.0, False, _random_seeks(0.5, 29.0)),
    ControlFigure("seek50_ms_avi", "avi", 5.0, True, _seeks_from(5.0, 0.05)),
    ControlFigure("backstep_ms_avi", "avi", 5.0, True, _repeat("backstep")),
    ControlFigure("step_ms_avi", "avi", 5.0, True, _repeat("step")),
    # Keyframes of the .mpg and .ts files are at 0 and 10 s (plus their start offsets).
    ControlFigure("seek50_ms_mpg", "mpg", 14.0, True, _seeks_from(14.0, 0.05)),
    ControlFigure("backstep_ms_mpg", "mpg", 14.0, True, _repeat("backstep")),
    ControlFigure("step_ms_mpg", "mpg", 14.0, True, _repeat("step")),
    ControlFigure("seek50_ms_ts", "ts", 14.0, True, _seeks_from(14.0, 0.05)),
    ControlFigure("backstep_ms_ts", "ts", 14.0, True, _repeat("backstep")),
    ControlFigure("step_ms_ts", "ts", 14.0, True, _repeat("step")),
    # Keyframes of the 4K file are at 0, 4 and 8 s; the first step back of a round
    # decodes from the keyframe, the figure is what each one after it costs.
    ControlFigure("backstep_ms_4k", "uhd", 7.0, True, _repeat("backstep"), timed_from=1),
)


@dataclass(frozen=True)
class ScrubFigure:
    """Targets sent `spacing` seconds apart without waiting for answers, as a seek bar
    dragged by hand sends them, to a player paused at `start`; timed from sending the last
    target to its exact frame shown."""
    name: str
    media: str
    start: float
    targets: tuple
    spacing: float


# 16 targets rising across the 4K file, whose keyframes are at 0, 10 and 20 s; the last,
# 7 s after a keyframe and between two frames, costs 177 pictures decoded from it.
SCRUB = ScrubFigure("scrub_ms", "uhd_scrub", 0.5,
                    tuple(round(1.02 + 1.07 * k, 3) for k in range(16)), 0.04)


@dataclass
class Tally:
    """One player's samples for one figure and how many of its landings were exact."""
    samples: list = field(default_factory=list)
    exact: int = 0
    landings: int = 0
    misses: list = field(default_factory=list)
    not_taken: str = ""  # why the player could not do the figure's operation, if it could not

    def land(self, pts, expected, frames, what):
        self.landings += 1
        if frames.index_of(pts) in expected:
            self.exact += 1
        else:
            wanted = " or ".join(f"{frames.times[i]:.3f}" for i in sorted(expected))
            self.misses.append(f"{what} landed at {pts:.6f}, expected {wanted}")

    def median(self):
        return statistics.median(self.samples)


def alternate(players, index):
    """Players in turn, the first one changing with `index`, so that neither always leads."""
    return players if index % 2 == 0 else players[::-1]


def run_control_figure(figure, players, media, rounds, count, seed, gap, starts, progress):
    """Runs `figure` in every round for each player; returns {player name: Tally}.
    `starts` collects the landings of the opening seeks."""
    frames = media.frames
    tallies = {player.name: Tally() for player in players}
    for round_index in range(rounds):
        operations = figure.operations(count, random.Random(f"{seed}/{figure.name}/{round_index}"))
        for player in alternate(players, round_index):
            progress(f"{figure.name}: round {round_index + 1}/{rounds}, {player.name}")
            session = player.control(media, figure.start, figure.paused)
            try:
                starts[player.name].land(session.landed,
                                         player.seek_landings(frames, figure.start, False),
                                         frames, f"{figure.name}: opening at {figure.start}")
                _run_operations(player, session, operations, figure, frames, gap,
                                tallies[player.name])
            except NotTaken as error:
                session.abandon()
                tallies[player.name].not_taken = str(error)
                continue
            except BaseException:
                session.abandon()
                raise
            session.close()
    return tallies


def _run_operations(player, session, operations, figure, frames, gap, tally):
    position = frames.index_of(session.landed)
    for index, operation in enumerate(operations):
        time.sleep(gap)
        if operation.kind == "seek":
            elapsed, pts = session.seek(operation.target)
            expected = player.seek_landings(frames, operation.target, not figure.paused)
        else:
            direction = 1 if operation.kind == "step" else -1
            elapsed, pts = session.step() if direction > 0 else session.backstep()
            expected = {frames.neighbour(position, direction)} if position is not None else set()
        if index >= figure.timed_from:
            tally.samples.append(elapsed)
        tally.land(pts, expected, frames, f"{figure.name}: {operation}")
        landed = frames.index_of(pts)
        position = landed if landed is not None else min(expected, default=None)


def run_scrub_figure(figure, players, media, rounds, starts, progress):
    """Runs the scrub in every round for each player; returns {player name: Tally}."""
    frames = media.frames
    last = figure.targets[-1]
    tallies = {player.name: Tally() for player in players}
    for round_index in range(rounds):
        for player in alternate(players, round_index):
            progress(f"{figure.name}: round {round_index + 1}/{rounds}, {player.name}")
            session = player.control(media, figure.start, True)
            try:
                starts[player.name].land(session.landed,
                                         player.seek_landings(frames, figure.start, False),
                                         frames, f"{figure.name}: opening at {figure.start}")
                expected = player.seek_landings(frames, last, False)
                began = time.perf_counter()
                for index, target in enumerate(figure.targets):
                    time.sleep(max(began + index * figure.spacing - time.perf_counter(), 0.0))
                    sent = time.perf_counter()
                    session.send_seek(target)
                pts = session.wait_shown(last, [frames.times[i] for i in expected])
                tallies[player.name].samples.append(time.perf_counter() - sent)
            except BaseException:
                session.abandon()
                raise
            tallies[player.name].land(pts, expected, frames, f"{figure.name}: seek {last:.3f}")
            session.close()
    return tallies
