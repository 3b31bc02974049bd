#pragma once

#include <cstdint>

// How long a TCP link may stay silent before it counts as dead. A live server answers the
// probes however long a statement runs or waits; a pulled cable does not.
struct KeepaliveTcp {
    unsigned ociosoSegundos;     // silence before the first probe
    unsigned intervaloSegundos;  // between probes
    unsigned sondas;             // unanswered probes that end the link (fixed at 10 on Windows)
    unsigned semRespostaSegundos; // data sent and never acknowledged ends the link after this
};

// Switches keepalive on for a connected TCP socket (an int on POSIX, a SOCKET on Windows).
// Raises std::system_error when the system refuses.
void LigarKeepalive(std::uintptr_t socket, const KeepaliveTcp& k);
