#pragma once

#include <stdexcept>
#include <string>

// A text that does not read as a whole number: "'<text>' is not a valid integer value".
// The scrambler raises it as well as the data layer, so it lives here, below both.
class ErroConversao : public std::runtime_error {
public:
    explicit ErroConversao(const std::string& texto);
};
