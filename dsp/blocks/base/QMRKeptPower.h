#pragma once

#include <limits>

// base ^ exponent, computed again only when an input changes: for powers of
// values that hold still for many blocks. A zero base keeps its sign. Audio
// thread; one instance per caller.
class QMRKeptPower
{
public:
    double operator() (double base, double exponent) noexcept;

private:
    double x = std::numeric_limits<double>::quiet_NaN();
    double y = 0.0;
    double value = 0.0;
};
