#pragma once

// The per-mode constant of the tube stage; 0 for modes outside 0 .. 7.
constexpr double QMR0526TubeModeConstant (int mode) noexcept
{
    switch (mode)
    {
        case 0: return -0.0911409482359886;
        case 1: return -0.2740871012210846;
        case 2: return -0.3593439757823944;
        case 3: return 0.2189092636108398;
        case 4: return 0.2897884249687195;
        case 5: return 0.2943887710571289;
        case 6: return 0.711815595626831;
        case 7: return 0.1205910593271255;
        default: return 0.0;
    }
}
