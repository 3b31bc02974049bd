#pragma once

#include "ServidorPrivado.h"

#include <string>
#include <vector>

// A network namespace of one test's own, joined to this one by a veth pair on 10.213.<n>.0/30:
// .1 on this side, .2 inside. Removed at the end, and by a watchdog if the test process dies.
class RedePropria {
public:
    RedePropria();
    ~RedePropria();
    RedePropria(const RedePropria&) = delete;
    RedePropria& operator=(const RedePropria&) = delete;

    // As a pulled cable: the link goes down inside and every packet either way is dropped, with
    // no reset and no ICMP. An open connection stays open: a read waits, a write is never
    // acknowledged; a new connect to enderecoDeDentro() times out instead of being refused.
    void Cortar();
    // The link up again: open connections carry on at their next retransmission.
    void Religar();

    // Opens c at 127.0.0.1:porta from inside the network, as a till on the server's own side:
    // it still reaches the server while the link is cut.
    void ConectarPorDentro(Connection& c, ConnectionSettings s) const;

    const std::string& nome() const { return nome_; }
    const std::string& enderecoDeDentro() const { return dentro_; }

private:
    void remover();

    std::string nome_;
    std::string veth_; // this side's end
    std::string dentro_;
};

// A private server inside a network of its own, at enderecoDeDentro():3306, whose link the test
// may cut. The server goes before its network.
class ServidorEmRedePropria : public RedePropria, public ServidorPrivado {
public:
    explicit ServidorEmRedePropria(const std::vector<std::string>& opcoesExtras = {});
};
