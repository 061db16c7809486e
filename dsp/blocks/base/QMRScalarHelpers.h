#pragma once

#include <cstdint>

// Greatest common divisor by Euclid's rule (0 with 0 gives 0).
uint32_t greatestCommonDivisor (uint32_t a, uint32_t b) noexcept;
