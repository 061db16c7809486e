#include "core/base/TKVSignals.h"

#include <algorithm>

namespace TKVSignals
{
namespace Lib
{
ConnectionBase::~ConnectionBase() = default;
} // namespace Lib

Trackable::~Trackable()
{
    // Runs after the receiver's own parts are gone: cut every live connection.
    std::vector<std::weak_ptr<Lib::ConnectionBase>> tracked;
    tracked.swap (mTracked);
    for (const auto& weak : tracked)
        if (const auto connection = weak.lock())
            connection->disconnect();
}

void Trackable::trackConnection (std::weak_ptr<Lib::ConnectionBase> connection)
{
    mTracked.erase (std::remove_if (mTracked.begin(), mTracked.end(),
                                    [] (const std::weak_ptr<Lib::ConnectionBase>& w) { return w.expired(); }),
                    mTracked.end());
    mTracked.push_back (std::move (connection));
}
} // namespace TKVSignals
