#pragma once

#include <vector>

// Real key events from the X server through the XTEST extension, and the X
// input focus, on a display connection of their own (Xlib's names stay out of
// the test sources).
namespace xtestkeys
{
// X key symbols used by the tests.
constexpr unsigned long left = 0xff51, up = 0xff52;

class Keyboard
{
public:
    Keyboard();
    // Releases every key and button this keyboard left down, so a test that
    // stops early leaves none held on the server for the next.
    ~Keyboard();
    Keyboard (const Keyboard&) = delete;
    Keyboard& operator= (const Keyboard&) = delete;

    // A display with the XTEST extension.
    bool available() const;
    // Gives the X input focus to the window.
    void focus (void* nativeWindow);
    // Presses or releases the key of the key symbol.
    void send (unsigned long keySym, bool down);
    // Moves the pointer to a screen position; presses or releases a pointer button (1 left).
    void pointer (int x, int y);
    void button (unsigned int button, bool down);

private:
    void* display = nullptr;
    bool extension = false;
    std::vector<unsigned long> heldKeys;
    std::vector<unsigned int> heldButtons;
};
} // namespace xtestkeys
