#pragma once
// How long a test waits for an event it counts on (a frame, a window, a message) before it gives
// up: as long as a slow or loaded machine takes, and still below CTest's own time-out, so that a
// test that waits in vain fails with its own message.
namespace qmrtest
{
constexpr int kEventWaitMs = 240000;
}
