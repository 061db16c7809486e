#pragma once

#include <map>
#include <stdexcept>

// An ordered map whose at() reports a missing key as "invalid map<K, T> key".
template <typename Key, typename Value, typename Compare = std::less<Key>>
class TKVCheckedMap : public std::map<Key, Value, Compare>
{
public:
    using Base = std::map<Key, Value, Compare>;
    using Base::Base;

    const Value& at (const Key& key) const
    {
        const auto it = this->find (key);
        if (it == this->end())
            throw std::out_of_range ("invalid map<K, T> key");
        return it->second;
    }

    Value& at (const Key& key)
    {
        const auto it = this->find (key);
        if (it == this->end())
            throw std::out_of_range ("invalid map<K, T> key");
        return it->second;
    }
};
