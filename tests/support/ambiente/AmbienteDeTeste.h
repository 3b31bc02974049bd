#pragma once

#include "Connection.h"

#include <optional>
#include <string>

// The QUORVEL_TEST_* variables that name the test server, read the same way by the tests and the
// benchmark. Nothing here needs GoogleTest, so that the benchmark can link it.

// The variable's value, else padrao; with no default, an error naming the variable and comoDefinir.
std::string VariavelDeAmbiente(const char* nome, const std::optional<std::string>& padrao, const std::string& comoDefinir);

// The server of QUORVEL_TEST_HOST, _PORT, _USER and _PASSWORD. With localPorPadrao the host, port
// and password fall back to 127.0.0.1, 3306 and none; the user is always needed.
ConnectionSettings ServidorDoAmbiente(bool localPorPadrao, const std::string& comoDefinir);

// QUORVEL_TEST_PORT, else padrao.
unsigned PortaDoAmbiente(unsigned padrao);
