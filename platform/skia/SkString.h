/*
 * Wraps a std::string so that a null C string becomes empty text; copying, moving and destruction
 * all come from that one member.
 */
#pragma once
// Small owned UTF-8 string.
#include <cstring>
#include <string>

class SkString
{
public:
    SkString() = default;
    SkString (const char* s) : fStr (s ? s : "") {}
    // Takes exactly len bytes, so s needs no terminator and may contain zero bytes, which size()
    // counts but a reader of c_str() stops at.
    SkString (const char* s, size_t len) : fStr (s ? std::string (s, len) : std::string()) {}
    explicit SkString (std::string s) : fStr (std::move (s)) {}

    const char* c_str() const { return fStr.c_str(); }
    const char* data() const { return fStr.data(); }
    size_t size() const { return fStr.size(); }
    bool isEmpty() const { return fStr.empty(); }
    void set (const char* s) { fStr = s ? s : ""; }
    void reset() { fStr.clear(); }
    const std::string& str() const { return fStr; }

    friend bool operator== (const SkString& a, const SkString& b) { return a.fStr == b.fStr; }
    friend bool operator!= (const SkString& a, const SkString& b) { return a.fStr != b.fStr; }
    friend bool operator<(const SkString& a, const SkString& b) { return a.fStr < b.fStr; }

private:
    std::string fStr;
};
