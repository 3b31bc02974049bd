#pragma once

#include <string>
#include <string_view>

// Text that came from outside the program (a database value, a server's message) as one line
// that shows all it holds: line breaks, tabs and other control characters become "\n", "\r",
// "\t", "\x01", and the Unicode ones that break or hide a line (U+0085, U+2028...) "\u0085",
// "\u2028". Anything else, a backslash too, stays as it is: the texts that hold none of those
// characters read as before.
std::string TextoVisivel(std::string_view texto);
