// A terminal takes the escapes as they are: nothing to turn on.

#include "programs/ConsoleEscapes.h"

ConsoleEscapes::ConsoleEscapes(std::FILE*) {}

ConsoleEscapes::~ConsoleEscapes() = default;
