#pragma once

#include <cstddef>
#include <optional>
#include <string>

// True when standard input is a terminal.
bool EntradaEhTerminal();
// True when standard error is a terminal (a console on Windows), where a line may be rewritten.
bool ErrosVaoParaTerminal();
// The columns of the terminal (console window) standard error goes to, now: it may be resized.
// Nothing when it is no terminal or does not say.
std::optional<std::size_t> LarguraDosErros();

// Reads one line from the terminal without echo, after writing the prompt to standard error.
// Empty on end of input.
std::optional<std::string> LerLinhaSemEco(const std::string& prompt);

// Lets a console show the UTF-8 text the program writes: a Windows console reads the bytes in
// its own code page otherwise. The console's code page comes back at exit.
void PrepararConsole();
