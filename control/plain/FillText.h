#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// pattern with each "%1" … "%9" replaced by the value of that number (UTF-8 in, UTF-8 out); a
// number without a value stays as it is. Values are inserted once, never read for placeholders.
std::string FillText(std::string_view pattern, std::initializer_list<std::string_view> values);
