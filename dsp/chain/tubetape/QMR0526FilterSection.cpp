/*
 * Runs a block through the two ladders, a trim and a tilt equaliser, whose curve is redesigned
 * only after setTilt has stored a different value. It also owns the emphasis equaliser and its
 * trim, but leaves running them to the caller.
 */
#include "dsp/chain/tubetape/QMR0526FilterSection.h"

QMR0526FilterSection::QMR0526FilterSection (uint32_t blockSize, double fs, uint32_t channels,
                                            std::shared_ptr<QMRResetter> resetter, bool oversampled, bool flatTilts)
    : tilt (blockSize, channels, fs, 4096, 1.0, flatTilts),
      lowPass (blockSize, fs, channels, false, -1.0, resetter),
      highPass (blockSize, fs, channels, true, -1.0, resetter),
      trim (blockSize, fs, resetter),
      emphasisTrim (blockSize, fs, resetter),
      emphasis (blockSize, fs, channels, resetter, flatTilts)
{
    tiltSlot.value = 0.0f;
    // Marked as changed so that the first block designs the tilt even if it stays at 0.
    tiltSlot.changed = true;
    // The first targets are taken at once.
    trim.reset();
    emphasisTrim.reset();
    trim.setTarget (1.0);
    emphasisTrim.setTarget (1.0);
    if (! oversampled)
    {
        lowPass.setFilterCompRate (false, 4.0 * fs);
        highPass.setFilterCompRate (false, 4.0 * fs);
    }
}

void QMR0526FilterSection::setTilt (float v) noexcept
{
    auto& s = tiltSlot;
    if (s.jump)
    {
        s.value = s.previous = v;
        s.changed = true;
        s.jump = false;
        return;
    }
    // An equal value leaves the flags alone and so costs no redesign.
    if (v == s.value)
        return;
    s.previous = s.value;
    // The directions add up until process clears them: going from 0 to 3 and back to 1 within one
    // block sets both.
    s.wentUp = s.wentUp || v > s.value;
    s.wentDown = s.wentDown || v < s.value;
    s.value = v;
    s.changed = true;
}

void QMR0526FilterSection::process (QMRAudioBuffer<double>& x, unsigned n)
{
    highPass.process (x, n);
    lowPass.process (x, n);
    // Added after both ladders have run, so the high-pass's extra output does not pass through the
    // low-pass ladder.
    highPass.addStateVariableOutput (x, n);
    lowPass.addStateVariableOutput (x, n);
    trim.processAndApplyGain (x, n);
    if (tiltSlot.changed)
        tilt.setTilt (tiltSlot.value, 20.0, 20000.0);
    tilt.process (x, n);
    tiltSlot.previous = tiltSlot.value;
    tiltSlot.changed = tiltSlot.wentUp = tiltSlot.wentDown = false;
}
