"""Helpers of bench/compare-mpv: media, the two players and the figures."""
