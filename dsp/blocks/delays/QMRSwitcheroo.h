#pragma once

// Base of the click-free switches of a discrete state S: the state being
// rendered, the state asked for and the phase of the change.
template <typename T, typename S>
class QMRSwitcheroo
{
public:
    virtual ~QMRSwitcheroo() = default;

    // Takes a state at once, without a fade.
    virtual void setState (const S& state) = 0;
    virtual void setFadeTime (T milliseconds) = 0;

    S current {};
    S pending {};
    bool switching = false;
    bool requested = false;
    T fadeTime = T (100);
};
