#pragma once
// The program's UTF-8 texts as the wide strings that the W functions and templates take.

#include <string>

// Without the terminating zero; an empty text for null.
std::wstring WideText(const char* text);
