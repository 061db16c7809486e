#pragma once

// The Kaiser window of `length` points with shape `beta`, the Bessel
// function I0 summed over 33 terms. With half set, the rising half of the
// window sampled twice as densely and stored backwards: out[0] is the peak
// and out[length - 1] the edge.
void kaiserWindow (double* out, unsigned length, double beta, bool half);

// I0 (x) as the sum over k = 0 .. 32 of ((x / 2)^k / k!)^2.
double kaiserBesselI0 (double x);
