#pragma once

#include <memory>
#include <string>

// What the shared Plataforma.cpp takes from the file of each system.

// The terminal's echo is off while it exists. Raises std::system_error.
class TEcoDesligado {
public:
    TEcoDesligado();
    ~TEcoDesligado();
    TEcoDesligado(const TEcoDesligado&) = delete;
    TEcoDesligado& operator=(const TEcoDesligado&) = delete;

private:
    struct Original;
    std::unique_ptr<Original> original_;
};

// A line read from the terminal, as UTF-8.
std::string TextoDoTerminal(const std::string& bytes);
