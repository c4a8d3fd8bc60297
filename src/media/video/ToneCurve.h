#pragma once

namespace tarnview::media {

// The tone curve both video surfaces show HDR light with on an SDR display:
// light up to HDR reference white (BT.2408's 203 cd/m², graphics white) is
// shown as SDR shows its white, at kReferenceWhiteShare of the display's
// light (0.92 of its signal once encoded with BT.1886's gamma), so that white
// reads as white rather than grey; the highlights above it are compressed,
// in PQ's perceptual scale as BT.2390's roll-off does, into the headroom left
// up to the display's white, which the content's peak reaches. The
// compression is bent a little towards the peak, so that on a 4000 cd/m²
// grade 1000 and 4000 cd/m² stay apart on an 8-bit display. (BT.2390's own
// knee, below reference white, dims white to a light grey there.)
class ToneCurve {
public:
    static constexpr double kReferenceWhiteNits = 203.0;
    static constexpr double kReferenceWhiteShare = 0.81;
    // What the display's white stands for, in cd/m².
    static constexpr double kDisplayWhiteNits = kReferenceWhiteNits / kReferenceWhiteShare;

    // contentPeakNits: the brightest light of the stream.
    explicit ToneCurve(double contentPeakNits);

    // Light in cd/m², as a share of the display's white: 0 to 1.
    double displayLight(double nits) const;

private:
    double m_knee = 0;  // reference white, in PQ
    double m_room = 0;  // from it to the display's white, in PQ
    double m_range = 0; // from it to the content's peak, in PQ; 0 when none is above the display's
};

} // namespace tarnview::media
