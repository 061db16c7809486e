#include "platform/json/QMRJsonNesting.h"

bool QMRJsonNesting::nestsDeeperThan (std::string_view text, std::size_t limit) noexcept
{
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char ch : text)
    {
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (ch == '\\')
                escaped = true;
            else if (ch == '"')
                inString = false;
            continue;
        }
        switch (ch)
        {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > limit)
                    return true;
                break;
            case ']':
            case '}':
                if (depth > 0)
                    --depth;
                break;
            default: break;
        }
    }
    return false;
}
