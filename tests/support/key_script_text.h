// Key scripts written by the whole-program tests: one key at a frame, and text typed into a
// screen's prompt.
#pragma once
#include <string>

// One key script item, " frame:key".
inline std::string key_at(int frame, const std::string &key) {
    std::string item = " ";
    item.append(std::to_string(frame)).append(":").append(key);
    return item;
}

// A key script that types the text one key every other frame from the given frame on.
inline std::string typed(const std::string &text, int from) {
    std::string script;
    for (char c : text) {
        script += key_at(from, std::string(1, c));
        from += 2;
    }
    return script;
}
